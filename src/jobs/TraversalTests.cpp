// The Plain and Extended Traversal Tests: "select * from ATable" prepared once, then ten passes of open, first, next to the end and
// close, each timed; the extended test also reads every field of every record as a generic value.
#include "db/DataSet.h"
#include "engines/EngineBackEnd.h"
#include "engines/EngineOperations.h"
#include "jobs/Job.h"
#include "jobs/JobHost.h"
#include "jobs/JobSteps.h"
#include "jobs/StatementState.h"
#include "jobs/Statements.h"
#include "jobs/TestTable.h"
#include "jobs/TraversalFigures.h"
#include "rtl/Format.h"
#include "rtl/Timer.h"

namespace {

// One pass over the open result; returns the records walked. A stop ends it at the next record.
int walk(const TJob& job, TDataSet& data, bool readFields)
{
    int counter = 0;
    data.First();
    while (!data.Eof()) {
        job.CheckStop();
        if (readFields) {
            const int fields = data.FieldCount();
            for (int i = 0; i < fields; ++i)
                (void)data.Fields(i)->AsVariant();
        }
        ++counter;
        data.Next();
    }
    return counter;
}

void runTraversal(TJob& job, bool extended, const QString& name)
{
    TStatementState& s = job.State;
    TStatements& statements = job.Statements;
    AddTestHeader(job, name);
    const int records = job.Params.RecordCount; // ATable's count, taken before the prepare resets it
    const QString step = QStringLiteral("Traversal");
    job.BeginRecord(name, {{QStringLiteral("passes"), kTraversalPasses}, {QStringLiteral("records"), records}});
    QString logLine;
    RunGuarded(job, logLine, [&] {
        statements.Load(QStringLiteral("select * from ATable"));
        statements.Prepare();
        job.Host.AddLogLine(PrepareTimeLine(uint32_t(s.PrepareTime), extended));
        job.RecordSpan(step, TSpanKind::Prepare, 0, s.PrepareMicros);
        TDataSet& data = *job.Engine.CurrentEngine->MainDataSet();
        int counter = 0;
        job.Host.ProgressStart(kTraversalPasses);
        for (int pass = 1; pass <= kTraversalPasses; ++pass) {
            job.Host.ShowStatus(QStringLiteral(" ATable: %1 executing - loop %2").arg(name).arg(pass));
            const uint32_t start = TickCount();
            const std::chrono::microseconds startUs = MicroCount();
            data.Open();
            counter = walk(job, data, extended);
            data.Close();
            const std::chrono::microseconds passUs = MicroCount() - startUs;
            const uint32_t d = TickCount() - start;
            s.ExecTime = int(uint32_t(s.ExecTime) + d);
            job.RecordSpan(step, TSpanKind::Pass, pass, passUs, counter);
            const QString testLine = QStringLiteral("Traversal time loop %1: %2 sec")
                                         .arg(pass)
                                         .arg(FormatFloat(QStringLiteral("#,#0.000"), d / 1000.0));
            job.Host.AddTestLine(testLine);
            job.Host.AddLogLine(QStringLiteral("  %1").arg(testLine));
            job.Host.Progress(pass);
        }
        const TTraversalAverage average = TraversalAverage(uint32_t(s.PrepareTime), uint32_t(s.ExecTime));
        s.ExecTime = average.execTime;
        s.RecordCount = extended ? records : counter;
        logLine = Stamped(QStringLiteral("Avg. traversal time %1 sec - %2 records processed.")
                              .arg(average.seconds)
                              .arg(s.RecordCount));
    });
    ClearStatement(job);
    // The pass lines stay in the log; the Test Center is left empty, also after a failure.
    job.Host.ClearTestLines();
    job.EndRecord();
    job.Host.AddLogLine(logLine);
}

} // namespace

void PlainTraversalJob(TJob& job, const TTest& test) { runTraversal(job, false, QLatin1String(test.Title)); }

void ExtTraversalJob(TJob& job, const TTest& test) { runTraversal(job, true, QLatin1String(test.Title)); }
