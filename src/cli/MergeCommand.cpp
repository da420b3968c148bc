/*
 * Merges run records from several files into one and prints the figures of the parts and of the
 * whole. The arguments are checked first, then the output path, then the inputs are read into one
 * list of named runs for MergeClientsRuns. The merged record is written before any figures are
 * printed, so printed figures mean that the write succeeded. A refused merge returns 1 without the
 * usage text; the other failures return 2 with it.
 */
#include "cli/MergeCommand.h"

#include "results/RunMerge.h"
#include "results/RunRecordJson.h"
#include "rtl/Files.h"

#include <QFileInfo>
#include <QTextStream>

namespace {

int badArguments(QTextStream& err, const QString& message)
{
    err << "tarnwick merge: " << message << '\n' << MergeUsage();
    err.flush();
    return 2;
}

// Microseconds as milliseconds with three decimals, so nothing is rounded away: 1234 gives 1.234.
QString ms(uint64_t us) { return QString::number(double(us) / 1000.0, 'f', 3); }

// One line of figures: "<name>: clients N, transactions T, S s, X per s, p50 A ms, p99 B ms, errors E".
QString figuresLine(const QString& name, const TClientsRecord& c)
{
    // Counts the clients that ended with an error text, not the errors themselves: three clients
    // of which one has a text give 1.
    int errors = 0;
    for (const TClientCount& client : c.clients)
        errors += client.error.isEmpty() ? 0 : 1;
    return QStringLiteral("%1: clients %2, transactions %3, %4 s, %5 per s, p50 %6 ms, p99 %7 ms, max %8 ms, "
                          "errors %9\n")
        .arg(name)
        .arg(c.clients.size())
        .arg(c.Transactions())
        .arg(c.seconds, 0, 'f', 3)
        .arg(c.Throughput(), 0, 'f', 1)
        .arg(ms(c.latency.ValueAtPercentile(50)), ms(c.latency.ValueAtPercentile(99)), ms(c.latency.Max()))
        .arg(errors);
}

} // namespace

QString MergeUsage()
{
    return QStringLiteral(
        "  tarnwick merge A.json B.json [FILE...] -o ALL.json\n"
        "      Merges the records of clients runs that several processes made together (each started with\n"
        "      the same --start-at and --tag) into one record: latency histograms added bucket by bucket,\n"
        "      transactions per second lined up on the wall clock and added, clients and errors listed\n"
        "      together, open-loop rates and skips added. Runs of another test, tag, engine, workload,\n"
        "      duration, warm-up, loop, latency limit or histogram layout, a run given twice, or runs whose\n"
        "      counted times began over a second apart are refused with the reason (exit 1, nothing\n"
        "      written). Prints each run's and the merged figures. -o (or --output) names the new record.\n");
}

int RunMergeCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QStringList inputs;
    QString output;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // A repeated -o replaces the earlier name, since one output is kept.
        if (a == QLatin1String("-o") || a == QLatin1String("--output")) {
            if (i + 1 >= args.size())
                return badArguments(err, QStringLiteral("%1 needs a file").arg(a));
            output = args[++i];
        } else if (a.startsWith(u'-') && a.size() > 1) {
            return badArguments(err, QStringLiteral("unknown option '%1'").arg(a));
        } else {
            inputs << a;
        }
    }
    // One input is enough here, because a single file may hold an array of several records.
    if (inputs.isEmpty())
        return badArguments(err, QStringLiteral("no record to merge is given"));
    if (output.isEmpty())
        return badArguments(err, QStringLiteral("-o is missing: the merged record's file"));
    // Checked before the inputs are read, so an unusable output path is reported without doing the
    // merge first.
    const QString problem = OutputPathProblem(output);
    if (!problem.isEmpty())
        return badArguments(err, QStringLiteral("cannot write %1: %2").arg(output, problem));

    std::vector<TMergeInput> runs;
    for (const QString& file : inputs) {
        std::vector<TRunRecord> records;
        QString error;
        if (!ReadRunRecords(file, records, error))
            return badArguments(err, QStringLiteral("%1: %2").arg(file, error));
        // The folder is dropped from the name: runs/a.json is listed as a.json.
        const QString name = QFileInfo(file).fileName();
        // A file with one record lends its run the bare file name; in an array the records are
        // numbered from 1, as in a.json record 2. Moving a record out leaves the size of the
        // vector alone, so the naming stays the same through the loop.
        for (size_t i = 0; i < records.size(); ++i)
            runs.push_back({records.size() == 1 ? name : QStringLiteral("%1 record %2").arg(name).arg(i + 1),
                            std::move(records[i])});
    }
    TRunRecord merged;
    QString error;
    if (!MergeClientsRuns(runs, merged, error)) {
        err << "tarnwick merge: " << error << '\n';
        err.flush();
        return 1;
    }
    if (!WriteRunRecord(output, merged, error))
        return badArguments(err, QStringLiteral("cannot write %1: %2").arg(output, error));
    // The clients part is dereferenced without a check, so this must stay after the successful
    // merge.
    for (const TMergeInput& run : runs)
        out << figuresLine(run.name, *run.record.clients);
    out << figuresLine(QStringLiteral("merged"), *merged.clients);
    out.flush();
    return 0;
}
