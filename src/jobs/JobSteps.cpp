/*
 * Builds log lines that jobs share and gives a failing body a fixed ending. RunGuarded settles a
 * stop, undoes the work, sets the closing line and then reports the error; writing that line to
 * the log is left to its caller. ClearStatement reports its own failure instead of throwing.
 */
#include "jobs/JobSteps.h"

#include "engines/EngineBackEnd.h"
#include "engines/EngineOperations.h"
#include "jobs/Job.h"
#include "jobs/JobHost.h"
#include "jobs/Statements.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"

#include <QDateTime>

void AddTestHeader(TJob& job, const QString& testName)
{
    // One hand-off for both lines: the window lays out the log's new text once.
    QString lines = job.Host.LogHasText() ? QStringLiteral("\r\n") : QString();
    lines += QStringLiteral("[ %1 ]\r\n").arg(testName);
    lines += DatabaseLine(job);
    job.Host.AddLogLine(lines);
}

QString DatabaseLine(TJob& job)
{
    const TEngineSettings& s = job.EngineSettings();
    const QString& problem = job.EngineSettingsProblem();
    QString database = s.database.isEmpty() ? s.folder : s.database;
    // A remote connection with database Bench and host srv1 gives "Bench on srv1"; without a name
    // the folder stands in for it.
    if (s.connection == RemoteServerConnection() && !s.host.isEmpty())
        database = QStringLiteral("%1 on %2").arg(database, s.host);
    else if (s.connection == LocalServerConnection() && !s.folder.isEmpty())
        database = QStringLiteral("%1 in %2").arg(database, s.folder);
    // simplified() turns line breaks in the engine's message into spaces, which keeps the header
    // entry on one line.
    if (database.isEmpty() || s.connection.isEmpty())
        return problem.isEmpty() ? QStringLiteral("  Database: not known")
                                 : QStringLiteral("  Database: not known (%1)").arg(problem.simplified());
    return QStringLiteral("  Database: %1 (%2)").arg(database, s.connection);
}

QString Stamped(const QString& text)
{
    return QStringLiteral("%1: %2").arg(DateTimeToStr(QDateTime::currentDateTime()), text);
}

QString ExecutionTimeLine(uint32_t execTimeMs, int records)
{
    return Stamped(QStringLiteral("Execution time %1 sec - %2 records processed.")
                       .arg(FormatFloat(QStringLiteral("#,#0.000"), execTimeMs / 1000.0))
                       .arg(records));
}

void RunGuarded(TJob& job, QString& logLine, const std::function<void()>& body, const std::function<void()>& undo)
{
    try {
        body();
    } catch (...) {
        ReportCurrentException([&](const Exception& e) {
            // Comes before the undo, which a pending interruption could otherwise end as well.
            job.SettleStop();
            // An error from the undo is dropped, so the one reported is the body's.
            if (undo) {
                try {
                    undo();
                } catch (...) {
                }
            }
            logLine = Stamped(job.FailureLine());
            job.ReportError(e);
        });
    }
}

void ClearStatement(TJob& job)
{
    try {
        job.Statements.Load(QString());
    } catch (...) {
        job.ReportCurrentError();
    }
}
