// The SQL Update and Delete Tests: one set-oriented statement over the whole of ATable, loaded, prepared and executed once;
// the time covers all three, the count is the rows the engine reports as affected.
#include "db/DataSet.h"
#include "engines/EngineBackEnd.h"
#include "engines/EngineOperations.h"
#include "jobs/Job.h"
#include "jobs/JobHost.h"
#include "jobs/JobSteps.h"
#include "jobs/StatementState.h"
#include "jobs/Statements.h"
#include "jobs/TestTable.h"
#include "rtl/Timer.h"

#include <QDateTime>

namespace {

enum class SetKind { Update, Delete };

// The field values are literals, so :p0 is the only parameter and is reached as Params[0]; another
// parameter placed before it would shift that index.
const QString kUpdateStatement = QStringLiteral(
    "UPDATE ATable SET SField1 = 'SField1 New value', SField2 = 'SField2 New value', SField3 = 'SField3 New value', "
    "SField4 = 'SField4 New value', SField5 = 'SField5 New value', SField6 = 'SField6 New value', "
    "SField7 = 'SField7 New value', SField8 = 'SField8 New value', TLastUpdate = :p0");

// Both tests share this path; kind picks the statement, whether a parameter is filled, and the
// step name in the record.
void runSetTest(TJob& job, SetKind kind, const QString& name)
{
    TStatementState& s = job.State;
    TStatements& statements = job.Statements;
    const bool update = kind == SetKind::Update;
    job.Host.ShowStatus(QStringLiteral(" ATable: %1 executing...").arg(name));
    job.Host.ProgressStart(0);
    AddTestHeader(job, name);
    job.BeginRecord(name, {{QStringLiteral("records"), job.Params.RecordCount}});
    // Two clocks run side by side: milliseconds for ExecTime and the log line, microseconds for
    // the recorded span. Both start after the header and BeginRecord, so that work is not timed.
    const uint32_t start = TickCount();
    const std::chrono::microseconds startUs = MicroCount();
    // Declared outside the guarded body because it is logged only after the statement is cleared
    // and the record ended.
    QString logLine;
    RunGuarded(job, logLine, [&] {
        // The condition matches positive IDs only, so a row with ID 0 would stay and not be
        // counted.
        statements.Load(update ? kUpdateStatement : QStringLiteral("DELETE FROM ATable WHERE ID > 0"));
        statements.Prepare();
        TDataSet* main = job.Engine.CurrentEngine->MainDataSet();
        // Only the update text has a parameter; the delete must not touch Params[0]. Filling it
        // falls within the timed span.
        if (update)
            main->Params[0].SetAsDateTime(QDateTime::currentDateTime());
        statements.Execute();
        // Both clocks are read straight after Execute, which keeps fetching the affected count and
        // recording the span out of the times.
        const std::chrono::microseconds spanUs = MicroCount() - startUs;
        s.ExecTime = int(TickCount() - start);
        s.RecordCount = main->RowsAffected();
        job.RecordSpan(update ? QStringLiteral("Update") : QStringLiteral("Delete"), TSpanKind::Execute, 1, spanUs,
                       s.RecordCount);
        logLine = ExecutionTimeLine(uint32_t(s.ExecTime), s.RecordCount);
    });
    ClearStatement(job);
    job.EndRecord();
    job.Host.AddLogLine(logLine);
}

} // namespace

void UpdateTestJob(TJob& job, const TTest& test) { runSetTest(job, SetKind::Update, QLatin1String(test.Title)); }

void DeleteTestJob(TJob& job, const TTest& test) { runSetTest(job, SetKind::Delete, QLatin1String(test.Title)); }
