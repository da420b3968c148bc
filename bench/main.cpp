// tarnwick-bench: times each workload through the workbench's own path and directly on the engine's C API,
// alternating the two, and prints one line per engine and workload:
//   <engine> <workload> layer_ms=<n> raw_ms=<n> ratio=<layer/raw> median_ratio=<m> spread=<lo>..<hi> [suspect]
// and, for a workload run through the window, what writing its run record took (BenchWindow.h).
// Options: --engines=sqlite,firebird,postgres  --workloads=insert,append,...  --rows=N  --runs=N  --pairs
// --instructions counts instructions under callgrind instead (InstructionCount.h).
#include "BenchWindow.h"
#include "ClientsWindowProbe.h"
#include "ClientsWitness.h"
#include "ConnectProbe.h"
#include "CreateDataWorkload.h"
#include "EventLoopProbe.h"
#include "InstructionCount.h"
#include "JobWorkloads.h"
#include "RawEngine.h"
#include "Stats.h"
#include "Workloads.h"
#include "db/DataSet.h"
#include "engines/EngineOperations.h"
#include "rtl/Exceptions.h"
#include "rtl/LocalTime.h"
#include "rtl/Termination.h"
#include "rtl/Timer.h"
#include "support/EngineContext.h"

#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace {

// What the command line can change. An option that names workloads replaces the whole default
// list, and an empty engine list stands for every engine.
struct Options {
    QStringList engines;
    QStringList workloads = {
        "insert",     "append",     "update",     "delete",       "traversal",          "exttraversal",
        "job-append", "job-insert", "job-update", "job-delete",   "job-traversal",      "job-exttraversal",
        "createdata", "runsql",     "querytest",  "clients-read", "clients-read-write", "ui-clients64"};
    // Passed both to the filling workloads as the rows to add and to the set-up as the size of the
    // table.
    int rows = 100000;
    int runs = 7;
    bool pairs = false; // a line per pair of runs too
};

std::unique_ptr<RawEngine> openRaw(const std::string& id, const QString& folder) { return OpenRawEngine(id, folder); }

// The highest resident size of the whole process so far, which Linux reports in kilobytes.
long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// One run of a workload: a fresh table, filled when the workload needs rows, then the timed part.
uint32_t timeRun(const EngineContext& engine, const QString& workload, bool layer, const QString& folder,
                 const Options& opt)
{
    // These two kinds of workload do their own preparation and timing, so they return before the
    // table set-up below.
    if (IsCreateDataWorkload(workload))
        return TimeCreateDataRun(engine, layer);
    if (IsJobWorkload(workload))
        return TimeJobRun(engine, workload, layer, opt.rows);
    auto backEnd = OpenBackEndKeepingTables(engine, folder);
    {
        // Set-up on a connection of its own, so that neither timed side reads through the one that wrote.
        auto setUp = openRaw(engine.id, folder);
        // Insert and append start from a table without rows, since adding them is the timed work.
        // All the others are given opt.rows rows to work on.
        PrepareATable(engine, *setUp, workload,
                      workload != QLatin1String("insert") && workload != QLatin1String("append"), opt.rows, folder);
    }
    // Opened whichever side is timed, and before the clock starts, so neither side's figure
    // includes connecting.
    auto raw = openRaw(engine.id, folder);
    TEngineOperations ops;
    // Only borrowed: backEnd is declared before ops and so outlives it.
    ops.CurrentEngine = backEnd.get();

    // Lives until the function returns and starts next to the clock, so it spans the timed work
    // and none of the set-up.
    const CountedSpan counted;
    const uint32_t start = TickCount();
    // Insert and append differ only on the layer's side; both are held against the same raw insert
    // with a new stamp requested for each row.
    if (workload == QLatin1String("insert"))
        layer ? LayerInsert(ops, opt.rows) : raw->insert(opt.rows, Stamps::EachRow);
    else if (workload == QLatin1String("append"))
        layer ? LayerAppend(ops, opt.rows) : raw->insert(opt.rows, Stamps::EachRow);
    else if (workload == QLatin1String("update"))
        layer ? (void)LayerUpdate(ops) : (void)raw->update();
    else if (workload == QLatin1String("delete"))
        layer ? (void)LayerDelete(ops) : (void)raw->remove();
    else if (workload == QLatin1String("traversal"))
        layer ? (void)LayerTraversal(ops, false) : (void)raw->traverse(10, false);
    else if (workload == QLatin1String("exttraversal"))
        layer ? (void)LayerTraversal(ops, true) : (void)raw->traverse(10, true);
    // The unsigned difference stays right when the tick counter wraps: from 4294967290 to 10 is 16
    // ms.
    return TickCount() - start;
}

} // namespace

int main(int argc, char** argv)
{
    KeepDefaultTermination(); // as the program does
    PinLocalTimeZone();
    // Must come before the QApplication, which picks its platform plugin when it is constructed. A
    // platform already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // the job workloads run the window, never shown
    QApplication app(argc, argv);
    // Handed over before the loop below, which would reject an option of that mode such as
    // --callgrind-out.
    if (app.arguments().contains(QLatin1String("--instructions")))
        return RunInstructionCounts(app.arguments());
    Options opt;
    bool countedSpans = false; // run under callgrind by --instructions
    // The first argument is the program itself. The number given to mid is the length of the
    // prefix, 10 for "--engines=". Runs are raised to at least 1, so the run lists are never
    // empty; an unknown argument prints the usage and ends with status 2.
    for (const QString& arg : app.arguments().mid(1)) {
        if (arg.startsWith(QLatin1String("--engines=")))
            opt.engines = arg.mid(10).split(u',');
        else if (arg.startsWith(QLatin1String("--workloads=")))
            opt.workloads = arg.mid(12).split(u',');
        else if (arg.startsWith(QLatin1String("--rows=")))
            opt.rows = arg.mid(7).toInt();
        else if (arg.startsWith(QLatin1String("--runs=")))
            opt.runs = std::max(1, arg.mid(7).toInt());
        else if (arg == QLatin1String("--pairs"))
            opt.pairs = true;
        else if (arg == QLatin1String("--counted-spans"))
            countedSpans = true;
        else if (ParseClientsOption(arg)) {
        } else {
            std::fprintf(stderr,
                         "usage: tarnwick-bench [--engines=a,b] [--workloads=a,b] [--rows=N] [--runs=N] [--pairs]\n"
                         "       [--clients-seconds=S] [--clients-warmup=S] [--clients-counts=1,4,16]\n"
                         "       [--clients-pgbench-threads=N] [--clients-quick]\n"
                         "       tarnwick-bench --instructions [--engines=a,b] [--workloads=a,b] [--rows=N] [--runs=N] "
                         "[--callgrind-out=DIR]\n");
            return 2;
        }
    }
    // Takes the place of the normal benchmark. The callback holds opt by reference, which is sound
    // because opt lives in main for the whole call.
    if (countedSpans)
        return RunCountedSpans(opt.engines, opt.workloads, opt.runs,
                               [&opt](const EngineContext& e, const QString& w, bool layer, const QString& folder) {
                                   // Each counted run thus takes the same steps as a timed one,
                                   // with the row count from the command line.
                                   return timeRun(e, w, layer, folder, opt);
                               });
    // Turns 1 once an engine fails. The engines after it still run, so the exit status covers them
    // all.
    int status = 0;
    for (const EngineContext& engine : AllEngines()) {
        if (!opt.engines.isEmpty() && !opt.engines.contains(QString::fromStdString(engine.id)))
            continue;
        // A new directory for each engine, deleted with its contents at the end of the loop's
        // turn.
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("db"));
        if (engine.setUp)
            engine.setUp();
        try {
            // Only a probe: the connection is a temporary that closes as soon as the condition is
            // evaluated. A null result means that the engine has no raw side to compare with.
            if (!openRaw(engine.id, folder)) {
                std::printf("%s (no raw baseline yet)\n", engine.id.c_str());
                continue;
            }
            if (engine.id == "postgres")
                PrintPostgresConnectTimes();
            for (const QString& w : opt.workloads) {
                // The client workloads print lines of their own and do not go through the pairs of
                // runs below.
                if (w == QLatin1String("ui-clients64")) {
                    PrintClientsWindowLine(engine);
                    continue;
                }
                if (IsClientsWorkload(w)) {
                    PrintClientsLines(engine, w, folder);
                    continue;
                }
                // The layer and raw lists are sized ahead and filled by index, so that entry r of
                // both comes from the same pair. The cli list stays empty except for createdata.
                std::vector<uint32_t> layer(size_t(opt.runs)), raw(size_t(opt.runs)), cli;
                for (int r = 0; r < opt.runs; ++r) { // pairs; alternate which side goes first
                    // Even runs time the layer first and odd runs the raw side, so a drift of the
                    // machine does not always favour the same one.
                    const bool layerFirst = r % 2 == 0;
                    (layerFirst ? layer : raw)[size_t(r)] = timeRun(engine, w, layerFirst, folder, opt);
                    (layerFirst ? raw : layer)[size_t(r)] = timeRun(engine, w, !layerFirst, folder, opt);
                    if (opt.pairs)
                        std::printf("%s %s pair=%d layer_ms=%u raw_ms=%u\n", engine.id.c_str(), w.toUtf8().constData(),
                                    r + 1, layer[size_t(r)], raw[size_t(r)]);
                    // Run once per pair, after both sides, and kept out of their ratio.
                    if (IsCreateDataWorkload(w))
                        cli.push_back(TimeCreateDataCliRun(engine));
                }
                // This figure is a median, while the line's own times are best runs: 5, 9 and 7
                // give " cli_ms=7".
                const std::string extra = cli.empty() ? std::string() : " cli_ms=" + std::to_string(Median(cli));
                std::printf("%s\n", BenchLine(engine.id, w.toStdString(), layer, raw, extra).c_str());
                // Output to a pipe or file is held back in a buffer; flushing shows each line as
                // soon as its workload is done.
                std::fflush(stdout);
                PrintJobExtras(engine, w);
                PrintRecordShare(engine.id, w.toStdString());
            }
            // Printed once per engine after its workloads, and skipped when one of them threw.
            PrintEventLoopLine(engine.id);
            PrintConnectEventLoopLine(engine);
        } catch (const Exception& e) {
            // A failure drops the rest of this engine's workloads, but the lines already printed
            // stand.
            std::fprintf(stderr, "%s: %s\n", engine.id.c_str(), e.what());
            status = 1;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", engine.id.c_str(), e.what());
            status = 1;
        }
        // Also reached after a caught exception, and before dir goes and removes the database
        // folder.
        if (engine.tearDown)
            engine.tearDown();
    }
    // One figure for the whole run, covering every engine and both sides, so it cannot be assigned
    // to a single workload.
    std::printf("peak_rss_kb=%ld\n", peakRssKb());
    return status;
}
