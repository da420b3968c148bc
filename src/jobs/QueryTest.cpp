// The Query Performance Test: the 25 numbered queries, each prepared once and opened ten times. Only the
// preparation and the ten open-and-count spans are timed; the details go to the log, one summary line per
// query to the test pane, and the closing line sums every timed span.
#include "db/DataSet.h"
#include "engines/EngineBackEnd.h"
#include "engines/EngineOperations.h"
#include "jobs/Job.h"
#include "jobs/JobHost.h"
#include "jobs/JobSteps.h"
#include "jobs/QueryFiles.h"
#include "jobs/StatementState.h"
#include "jobs/Statements.h"
#include "jobs/TestTable.h"
#include "rtl/Exceptions.h"
#include "rtl/Files.h"
#include "rtl/Format.h"
#include "rtl/Strings.h"

#include <QDateTime>
#include <QJsonObject>
#include <cstdint>

namespace {

const int kQueryCount = 25;
const int kOpenings = 10;

QString SecondsText(double seconds) { return FormatFloat(QStringLiteral("#,#0.000"), seconds); }

QString Seconds(uint32_t ms) { return SecondsText(ms / 1000.0); }

QString Now() { return DateTimeToStr(QDateTime::currentDateTime()); }

// The whole file as its lines; a file that cannot be read is an error of the test.
void ReadQueryFile(const QString& fileName, TStrings& lines)
{
    lines.SetText(QString::fromLocal8Bit(ReadWholeFile(fileName)));
}

} // namespace

void QueryTestJob(TJob& job, const TTest& test)
{
    TStatementState& s = job.State;
    TStatements& statements = job.Statements;
    TJobHost& host = job.Host;
    // The database line keeps the empty line after it, as the header has one: it is no part of query 1's block.
    host.AddLogLine(QStringLiteral("Query Performance Benchmarks - %1\r\n\r\n").arg(job.Params.EngineTitle)
                    + DatabaseLine(job) + QStringLiteral("\r\n"));
    const QString title = QLatin1String(test.Title);
    job.BeginRecord(title, {{QStringLiteral("queries"), QStringLiteral("1-%1").arg(kQueryCount)},
                            {QStringLiteral("openings"), kOpenings}});
    QJsonObject ranges; // the range of each query that has one

    TStrings fileLines;
    uint32_t grandTotal = 0;
    bool failed = false;
    QString logLine;
    try {
        host.ProgressStart(kQueryCount);
        for (int n = 1; n <= kQueryCount; ++n) {
            host.AddLogLine(QStringLiteral("Query # %1:").arg(n));
            const QString folder =
                QueryScriptFolder(job.Engine.CurrentEngine, job.Params.ScriptsFolder, job.Params.EngineFolderName, n);
            ReadQueryFile(QStringLiteral("%1Query%2.SQL").arg(folder).arg(n), fileLines);
            host.ShowStatus(QStringLiteral(" %1 - executing Query # %2").arg(title).arg(n));

            statements.Load(fileLines.Text());
            statements.Prepare();
            uint32_t queryTotal = uint32_t(s.PrepareTime);
            const QString step = QStringLiteral("Query %1").arg(n);
            job.RecordSpan(step, TSpanKind::Prepare, 0, s.PrepareMicros);

            // A query without a range shows the values the last fill left.
            if (s.PStop != 0)
                host.AddLogLine(QStringLiteral("P_START = %1, P_STOP = %2").arg(s.PStart).arg(s.PStop));
            else
                host.AddLogLine(QStringLiteral("P_START = %1").arg(s.PStart));
            const TParams& params = job.Engine.CurrentEngine->MainDataSet()->Params;
            if (params.Count() >= 1 && params.Items(0).Name == QLatin1String("P_START")) {
                QJsonObject range{{QStringLiteral("p_start"), s.PStart}};
                if (params.Count() >= 2)
                    range.insert(QStringLiteral("p_stop"), s.PStop);
                ranges.insert(step, range);
            }
            host.AddLogLine(QStringLiteral("  Prepare time: %1 sec").arg(Seconds(uint32_t(s.PrepareTime))));

            // Every opening counts; none is taken as a warm-up.
            for (int r = 1; r <= kOpenings; ++r) {
                job.CheckStop();
                statements.Open();
                queryTotal += uint32_t(s.ExecTime);
                job.RecordSpan(step, TSpanKind::Open, r, s.ExecMicros, s.RecordCount);
                host.AddLogLine(
                    QStringLiteral("  Opening time repeat %1: %2 sec").arg(r).arg(Seconds(uint32_t(s.ExecTime))));
            }
            grandTotal += queryTotal;

            host.AddLogLine(QStringLiteral("Total execution time: %1 sec").arg(Seconds(queryTotal)));
            // The preparation is spread over the openings; the count is the last opening's.
            const QString average = QStringLiteral("Average execution time: %1 sec - %2 records")
                                        .arg(SecondsText(queryTotal / 1000.0 / kOpenings))
                                        .arg(s.RecordCount);
            host.AddTestLine(QStringLiteral("Query #%1:  %2").arg(n).arg(average));
            host.AddLogLine(average + QStringLiteral("\r\n"));
            host.Progress(n);
        }
        logLine = QStringLiteral("%1: %2 completed - Elapsed time %3 sec.").arg(Now(), title, Seconds(grandTotal));
    } catch (...) {
        failed = true;
        job.SettleStop();
        const QString interrupted = job.FailureLine();
        if (!job.StopRequested()) // a stop's line ends the Test Center's lines after the job
            host.AddTestLine(interrupted);
        logLine = QStringLiteral("%1: %2").arg(Now(), interrupted);
        job.ReportCurrentError();
    }

    // Unprepares the last query and closes its result. An error here must not escape the worker; it is
    // shown only when the test itself went well, so that a failed test shows one error.
    try {
        statements.Load(QString());
    } catch (...) {
        if (!failed)
            job.ReportCurrentError();
    }
    fileLines.Clear();
    job.SetRecordParameter(QStringLiteral("ranges"), ranges);
    job.EndRecord();
    host.AddLogLine(logLine);
}
