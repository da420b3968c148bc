/*
 * Steps shared by the job bodies: headers and time-stamped lines for the log, a guard that turns
 * an exception into a log line and a reported error, and the clearing of the statement.
 */
#include "benchmarks/JobSteps.h"

#include "query/Job.h"
#include "query/JobHost.h"
#include "query/Statements.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"

#include <QDateTime>

void AddTestHeader(TJob& job, const QString& testName)
{
    // The line break sets a test apart from earlier text; an empty log starts with the header
    // itself.
    QString line = job.Host.LogHasText() ? QStringLiteral("\r\n") : QString();
    line += QStringLiteral("[ %1 ]").arg(testName);
    job.Host.AddLogLine(line);
}

QString Stamped(const QString& text)
{
    return QStringLiteral("%1: %2").arg(DateTimeToStr(QDateTime::currentDateTime()), text);
}

QString ExecutionTimeLine(uint32_t execTimeMs, int records)
{
    // Milliseconds are shown as seconds with three decimals, so 1500 gives 1.500.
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
            job.SettleStop();
            // An exception from the undo is swallowed, so that the error that stopped the body
            // stays the one reported.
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
