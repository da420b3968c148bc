/*
 * Counts the instructions of each workload's two sides by starting this same program again under
 * valgrind's callgrind tool. RunInstructionCounts reads the options, starts the child processes,
 * waits for them, then reads the dumps they leave and prints one line per workload. The counting
 * loop, RunCountedSpans, names a span, calls the given run, which has to pass through
 * BeginCountedSpan and EndCountedSpan, and checks that one span ended. The span's name links the
 * two halves: it goes into the dump, and readDumps takes the workload and side back out of it.
 */
#include "InstructionCount.h"

#include "CallgrindOutput.h"
#include "CreateDataWorkload.h"
#include "Stats.h"
#include "rtl/Exceptions.h"
#include "support/EngineContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#ifdef TARNWICK_HAVE_CALLGRIND
#include <valgrind/callgrind.h>
#endif

namespace {

// Stays false in a process that does not enter RunCountedSpans, so the span functions return at
// once in the time mode.
std::atomic<bool> counting{false};
std::atomic<int> spansEnded{0};
std::string spanName; // set before each run, read where the span ends

// Rows of the count when --rows is not given: the three engines' counts take about 10 minutes on a 2-core
// machine, and at this size a workload's fixed costs (prepares, opening the window's job) are a few percent
// of the per-row ones.
const int kDefaultRows = 2000;
const int kDefaultRuns = 2;

const QStringList kDefaultWorkloads = {"insert",        "append",           "update",     "delete",     "traversal",
                                       "exttraversal",  "job-append",       "job-insert", "job-update", "job-delete",
                                       "job-traversal", "job-exttraversal", "createdata", "runsql",     "querytest"};

} // namespace

bool CountingSpans() { return counting; }

void BeginCountedSpan()
{
    if (!counting)
        return;
#ifdef TARNWICK_HAVE_CALLGRIND
    CALLGRIND_START_INSTRUMENTATION;
    // Zeroed after the start, so that the dump holds nothing counted before this point.
    CALLGRIND_ZERO_STATS;
#endif
}

void EndCountedSpan()
{
    if (!counting)
        return;
#ifdef TARNWICK_HAVE_CALLGRIND
    // The dump has to come before the stop and carries spanName, the text readDumps gets back from
    // requestText.
    CALLGRIND_DUMP_STATS_AT(spanName.c_str());
    CALLGRIND_STOP_INSTRUMENTATION;
#endif
    // Raised after the dump, and also in a build without callgrind, so that the check of one span
    // per run works there too.
    ++spansEnded;
}

// The run must have ended its span by the time it returns: the number of ended spans is compared
// right after it, and the next pass overwrites spanName.
int RunCountedSpans(const QStringList& engines, const QStringList& workloads, int runs, const TimedRun& run)
{
    counting = true;
    int status = 0;
    for (const EngineContext& engine : AllEngines()) {
        if (!engines.isEmpty() && !engines.contains(QString::fromStdString(engine.id)))
            continue;
        // One folder for all workloads of the engine. It is removed when dir leaves scope at the
        // end of the pass, which is after tearDown.
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("db"));
        if (engine.setUp)
            engine.setUp();
        for (const QString& w : workloads) {
            // A workload that fails is reported and leaves the others to run: its lines then say "not counted".
            try {
                // Run 0 takes layer then raw, run 1 raw then layer. An exception leaves both
                // loops, so the workload's remaining runs are dropped too.
                for (int r = 0; r < runs; ++r)
                    for (const bool layer : {r % 2 == 0, r % 2 != 0}) {
                        spanName =
                            engine.id + ' ' + w.toStdString() + (layer ? " layer " : " raw ") + std::to_string(r + 1);
                        const int before = spansEnded;
                        run(engine, w, layer, folder);
                        // Two spans in one run would dump twice under the same name, and readDumps
                        // would keep the smaller part as if it were the whole.
                        if (spansEnded != before + 1)
                            throw std::runtime_error(spanName + ": the run ended no counted span");
                        std::printf("%s counted\n", spanName.c_str());
                        std::fflush(stdout);
                    }
            } catch (const Exception& e) {
                std::fprintf(stderr, "%s %s: %s\n", engine.id.c_str(), qPrintable(w), e.what());
                status = 1;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s %s: %s\n", engine.id.c_str(), qPrintable(w), e.what());
                status = 1;
            }
        }
        if (engine.tearDown)
            engine.tearDown();
    }
    return status;
}

int64_t CountedRows(const QString& workload, int rows)
{
    // The ending also matches exttraversal and the two job- forms. With 2000 rows each gives
    // 20000; the widening to 64 bits comes before the multiplication.
    if (workload.endsWith(QLatin1String("traversal")))
        return 10 * int64_t(rows);
    if (workload == QLatin1String("createdata")) {
        int64_t records = 0;
        for (int t = 1; t <= 6; ++t)
            records += TestTableRecords(t);
        return records;
    }
    if (workload == QLatin1String("querytest"))
        return 25 * 10;
    return rows;
}

std::string InstructionLine(const std::string& engine, const std::string& workload, uint64_t layer, uint64_t raw,
                            int64_t rows)
{
    const double ratio = double(layer) / double(std::max<uint64_t>(raw, 1));
    // Subtracted as doubles because the counts are unsigned and the layer may be the lower one.
    // Counts of 3,000,000 and 2,000,000 over 2000 rows give a ratio of 1.500 and 500 extra per
    // row; swapped, they give -500. Zero rows divide by 1.
    const double extra = (double(layer) - double(raw)) / double(std::max<int64_t>(rows, 1));
    char line[512];
    // The ratio is rounded to the three decimals printed before it is compared, so that the
    // suspect mark agrees with the number on the line.
    std::snprintf(line, sizeof line, "%s %s layer_instr=%llu raw_instr=%llu instr_ratio=%.3f per_row_extra=%lld%s",
                  engine.c_str(), workload.c_str(), static_cast<unsigned long long>(layer),
                  static_cast<unsigned long long>(raw), ratio, static_cast<long long>(std::llround(extra)),
                  std::round(ratio * 1000) < kSuspectBelow * 1000 ? " suspect" : "");
    return line;
}

namespace {

struct CountRequest {
    QStringList engines; // all of them when empty
    QStringList workloads = kDefaultWorkloads;
    int rows = kDefaultRows;
    int runs = kDefaultRuns;
    QString out = QStringLiteral("tarnwick-callgrind");
};

bool parse(const QStringList& arguments, CountRequest& request)
{
    // The first argument is skipped as the program's own name. One unknown option fails the whole
    // parse, and a later option overrides an earlier one of the same name. Text that is no number
    // converts to 0, which the lower bound turns into 1 row or 1 run.
    for (const QString& arg : arguments.mid(1)) {
        if (arg == QLatin1String("--instructions"))
            continue;
        if (arg.startsWith(QLatin1String("--engines=")))
            request.engines = arg.mid(10).split(u',');
        else if (arg.startsWith(QLatin1String("--workloads=")))
            request.workloads = arg.mid(12).split(u',');
        else if (arg.startsWith(QLatin1String("--rows=")))
            request.rows = std::max(1, arg.mid(7).toInt());
        else if (arg.startsWith(QLatin1String("--runs=")))
            request.runs = std::max(1, arg.mid(7).toInt());
        else if (arg.startsWith(QLatin1String("--callgrind-out=")))
            request.out = arg.mid(16);
        else
            return false;
    }
    return true;
}

// The files one engine's valgrind writes, gone before it starts again.
QStringList engineFiles(const QDir& out, const QString& engine)
{
    QStringList files;
    // The dot in the pattern keeps an engine's id from matching the files of another whose id
    // merely begins with it. Logs match as well as dumps.
    for (const QString& name : out.entryList({engine + QStringLiteral(".*")}, QDir::Files))
        files << out.filePath(name);
    return files;
}

// One valgrind child. The children of one engine stand next to each other in the list, which the
// waiting loop relies on.
struct EngineCount {
    QString engine;
    // Held by pointer because a QProcess can be neither copied nor moved, while the vector has to
    // move its entries.
    std::unique_ptr<QProcess> process;
    QElapsedTimer clock;
};

// The lowest count of each workload's sides over the engine's dumps: "<workload> layer" -> instructions.
std::map<std::string, uint64_t> readDumps(const QDir& out, const QString& engine)
{
    std::map<std::string, uint64_t> lowest;
    const std::string prefix = engine.toStdString() + ' ';
    for (const QString& path : engineFiles(out, engine)) {
        // Callgrind adds a part number after ".out" to the dumps a program asks for. The logs and
        // the dump written at exit have none and are passed over.
        if (!path.contains(QLatin1String(".out.")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const auto dump = ParseCallgrindOutput(file.readAll().toStdString());
        if (!dump)
            continue;
        const std::string name = dump->requestText(); // "<engine> <workload> <side> <run>"
        if (name.rfind(prefix, 0) != 0 || name.find_last_of(' ') <= prefix.size())
            continue;
        // Dropping the engine and the run number lets all runs of a side share one key: "<engine>
        // insert layer 2" becomes "insert layer".
        const std::string key = name.substr(prefix.size(), name.find_last_of(' ') - prefix.size());
        const uint64_t ir = dump->count("Ir");
        auto it = lowest.find(key);
        if (it == lowest.end() || ir < it->second)
            lowest[key] = ir;
    }
    return lowest;
}

} // namespace

// Returns 2 when nothing was started, 1 when a child failed or a workload lacks the count of a
// side, otherwise 0.
int RunInstructionCounts(const QStringList& arguments)
{
    CountRequest request;
    if (!parse(arguments, request)) {
        std::fprintf(stderr, "usage: tarnwick-bench --instructions [--engines=a,b] [--workloads=a,b] [--rows=N] "
                             "[--runs=N] [--callgrind-out=DIR]\n");
        return 2;
    }
#ifndef TARNWICK_HAVE_CALLGRIND
    std::fprintf(stderr, "tarnwick-bench was built without valgrind/callgrind.h: install valgrind and build again\n");
    return 2;
#endif
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty()) {
        std::fprintf(stderr, "valgrind is not on the PATH\n");
        return 2;
    }
    QDir().mkpath(request.out);
    // Made absolute so that the paths handed to valgrind and the folder printed at the end do not
    // depend on the working folder.
    const QDir out(QDir(request.out).absolutePath());
    // The workloads on the test tables do the same work whatever the rows, and far more of it than the
    // others: they run once each side, in a valgrind of their own beside the engine's other workloads.
    const QStringList fixed = {QStringLiteral("createdata"), QStringLiteral("querytest")};
    QStringList perRows, onTables;
    // The default fifteen workloads split into thirteen for the rows group and two for the tables
    // group.
    for (const QString& w : request.workloads)
        (fixed.contains(w) ? onTables : perRows) << w;
    std::vector<EngineCount> counts;
    for (const EngineContext& engine : AllEngines()) {
        const QString id = QString::fromStdString(engine.id);
        if (!request.engines.isEmpty() && !request.engines.contains(id))
            continue;
        // Old dumps must go, or readDumps could take a lower count from an earlier call. This is
        // done before the loop over the groups, since the pattern covers both and the second group
        // would delete the first one's files.
        for (const QString& old : engineFiles(out, id))
            QFile::remove(old);
        for (const QString& group : {QStringLiteral("rows"), QStringLiteral("tables")}) {
            const QStringList& workloads = group == QLatin1String("rows") ? perRows : onTables;
            if (workloads.isEmpty())
                continue;
            const QString name = id + u'.' + group;
            EngineCount c;
            c.engine = id;
            c.process = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_HASH_SEED"), QStringLiteral("0")); // the same hashing in every run
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            c.process->setProcessEnvironment(env);
            // The child's "counted" lines go to a log, which leaves standard output to the
            // results; its error messages still pass straight through.
            c.process->setStandardOutputFile(out.filePath(name + QStringLiteral(".log")));
            c.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            c.process->setProgram(valgrind);
            // Instrumentation stays off until BeginCountedSpan switches it on. The rows passed
            // here must be those given to CountedRows later, or the extra per row would be divided
            // by the wrong number.
            c.process->setArguments(
                {QStringLiteral("--tool=callgrind"), QStringLiteral("--instr-atstart=no"),
                 QStringLiteral("--callgrind-out-file=") + out.filePath(name + QStringLiteral(".%p.out")),
                 QStringLiteral("--log-file=") + out.filePath(name + QStringLiteral(".valgrind.log")),
                 QCoreApplication::applicationFilePath(), QStringLiteral("--counted-spans"),
                 QStringLiteral("--engines=") + id, QStringLiteral("--workloads=") + workloads.join(u','),
                 QStringLiteral("--rows=%1").arg(request.rows),
                 QStringLiteral("--runs=%1").arg(group == QLatin1String("rows") ? request.runs : 1)});
            c.clock.start();
            // Does not wait for the child to end, so the valgrinds of all engines run side by
            // side.
            c.process->start();
            counts.push_back(std::move(c));
        }
    }
    int status = 0;
    std::vector<std::pair<QString, qint64>> seconds; // per engine, in the engines' order: its slowest valgrind
    for (EngineCount& c : counts) {
        c.process->waitForFinished(-1);
        if (seconds.empty() || seconds.back().first != c.engine)
            seconds.emplace_back(c.engine, 0);
        // The engine's children overlap in time, so the larger figure is kept, not the sum. Whole
        // seconds: 59,900 ms gives 59.
        seconds.back().second = std::max(seconds.back().second, c.clock.elapsed() / 1000);
        if (c.process->exitStatus() != QProcess::NormalExit || c.process->exitCode() != 0) {
            std::fprintf(stderr, "%s: a counting run failed (exit %d); see %s\n", qPrintable(c.engine),
                         c.process->exitCode(), qPrintable(out.filePath(c.engine + QStringLiteral(".*"))));
            // Only the exit status changes: the dumps of a failed child are still read, and
            // workloads counted on both sides get their lines.
            status = 1;
        }
    }
    for (const auto& [id, elapsed] : seconds) {
        const std::map<std::string, uint64_t> lowest = readDumps(out, id);
        const std::string engine = id.toStdString();
        for (const QString& w : request.workloads) {
            const auto layer = lowest.find(w.toStdString() + " layer");
            const auto raw = lowest.find(w.toStdString() + " raw");
            if (layer == lowest.end() || raw == lowest.end()) {
                std::printf("%s %s (not counted)\n", engine.c_str(), qPrintable(w));
                status = 1;
                continue;
            }
            std::printf("%s\n", InstructionLine(engine, w.toStdString(), layer->second, raw->second,
                                                CountedRows(w, request.rows))
                                    .c_str());
        }
        std::printf("%s count_s=%lld callgrind_out=%s\n", engine.c_str(), static_cast<long long>(elapsed),
                    qPrintable(out.path()));
        std::fflush(stdout);
    }
    return status;
}
