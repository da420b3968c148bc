// The Select One Test: one SELECT 1 loaded, prepared and opened, the whole timed as one span.
#include "benchmarks/JobSteps.h"
#include "benchmarks/TestTable.h"
#include "query/Job.h"
#include "query/JobHost.h"
#include "query/StatementState.h"
#include "query/Statements.h"
#include "rtl/Timer.h"

// Times one SELECT 1 through load, prepare and open, and reports it both as a log line and as a
// span of the job's record. Both clocks start ahead of the guarded body, so loading is counted
// too. BeginRecord and EndRecord enclose the span, and the statement is cleared before the record
// ends. The record count is set to 1, not read from the result.
void SelectOneTestJob(TJob& job, const TTest& test)
{
    const QString name = QLatin1String(test.Title);
    job.Host.ShowStatus(QStringLiteral(" %1 executing...").arg(name));
    AddTestHeader(job, name);
    job.BeginRecord(name);
    const uint32_t start = TickCount();
    const std::chrono::microseconds startUs = MicroCount();
    QString logLine;
    RunGuarded(job, logLine, [&] {
        job.Statements.Load(QStringLiteral("SELECT 1"));
        job.Statements.Prepare();
        job.Statements.Open();
        job.State.ExecTime = int(TickCount() - start);
        job.State.RecordCount = 1;
        job.RecordSpan(QStringLiteral("Select"), TSpanKind::Open, 1, MicroCount() - startUs, 1);
        logLine = ExecutionTimeLine(uint32_t(job.State.ExecTime), job.State.RecordCount);
    });
    ClearStatement(job);
    job.EndRecord();
    job.Host.AddLogLine(logLine);
}
