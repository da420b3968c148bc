// The SQL Center's run: prepare (in SQL mode), open a SELECT or execute anything else, time it and log it;
// and the reopening of a prepared statement's result.
#include "jobs/QueryJobs.h"

#include "db/DataSet.h"
#include "engines/EngineBackEnd.h"
#include "engines/EngineOperations.h"
#include "jobs/Job.h"
#include "jobs/JobHost.h"
#include "jobs/StatementState.h"
#include "jobs/Statements.h"
#include "rtl/Format.h"

#include <QDateTime>

void RunSQLJob(TJob& job)
{
    TStatementState& s = job.State;
    TStatements& statements = job.Statements;
    job.Host.ShowStatus(QStringLiteral(" Query executing..."));
    job.Host.ProgressStart(0);
    const bool logHasText = job.Host.LogHasText();
    const bool scriptMode = job.Host.ScriptMode();
    QString logLine = logHasText ? QStringLiteral("\r\n") : QString();
    if (scriptMode)
        logLine += QStringLiteral("[ Script ]");
    else
        logLine += QStringLiteral("[ Query ]\r\n\r\n") + s.StatementText.trimmed() + QStringLiteral("\r\n");
    job.Host.AddLogLine(logLine);
    // The statement's kind and the mode go into the record, never the statement's text.
    const QString step = QStringLiteral("Run SQL");
    job.BeginRecord(step,
                    {{QStringLiteral("statement_kind"), s.StatementKind}, {QStringLiteral("script_mode"), scriptMode}});
    // In SQL mode the text is one statement: an engine runs the first of several, or refuses them.
    TEngineBackEnd* engine = job.Engine.CurrentEngine;
    const bool several = !scriptMode && engine->HoldsSeveralStatements(s.StatementText);
    s.RunNote.clear();
    try {
        if (!scriptMode) {
            statements.Unprepare();
            statements.Prepare();
            job.RecordSpan(step, TSpanKind::Prepare, 0, s.PrepareMicros);
        } else {
            s.PrepareTime = 0;
        }
        const QString& queryName = job.Engine.CurrentEngine->MainDataSet()->Name;
        if (s.StatementKind == QLatin1String("Select")) {
            statements.Open();
            job.RecordSpan(step, TSpanKind::Open, 1, s.ExecMicros, s.RecordCount);
            job.CheckStop();
            logLine = QStringLiteral("%1.%2 returned %3 records in %4 sec.")
                          .arg(queryName, QStringLiteral("Open"))
                          .arg(s.RecordCount)
                          .arg(FormatFloat(QStringLiteral("#,#0.000"), (s.PrepareTime + s.ExecTime) / 1000.0));
        } else {
            statements.Execute();
            job.RecordSpan(step, TSpanKind::Execute, 1, s.ExecMicros, s.RecordCount);
            job.CheckStop(); // a script ends early, without an error, when a stop comes between statements
            const QString method = scriptMode ? QStringLiteral("ExecSQLScript") : QStringLiteral("ExecSQL");
            logLine = QStringLiteral("%1.%2 executed in %3 sec - %4 records processed.")
                          .arg(queryName, method,
                               FormatFloat(QStringLiteral("#,#0.000"), (s.PrepareTime + s.ExecTime) / 1000.0))
                          .arg(s.RecordCount);
        }
        if (several && engine->RunsScripts())
            s.RunNote = QStringLiteral("Only the first statement ran: Script runs them all.");
    } catch (...) {
        job.SettleStop();
        if (several && !engine->RunsScripts())
            s.RunNote = QStringLiteral("Only one statement can run: this engine runs one statement at a time.");
        logLine = job.FailureLine();
        job.ReportCurrentError();
    }
    job.EndRecord();
    job.Host.AddLogLine(QStringLiteral("%1: %2").arg(DateTimeToStr(QDateTime::currentDateTime()), logLine));
}

void OpenDatasetJob(TJob& job)
{
    job.Host.ShowStatus(QStringLiteral(" Query executing..."));
    job.Host.ProgressStart(0);
    try {
        job.Statements.Open();
        job.CheckStop();
        job.Host.ResultShown();
    } catch (...) {
        job.SettleStop();
        job.ReportCurrentError();
    }
}
