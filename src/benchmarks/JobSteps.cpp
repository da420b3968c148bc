#include "benchmarks/JobSteps.h"

#include "core/MainForm.h"
#include "query/QueryThread.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"

#include <QDateTime>
#include <QPlainTextEdit>

void AddTestHeader(TQueryThread& thread, const QString& testName)
{
    TMainForm* f = thread.Form();
    bool logHasText = false;
    f->OnWindowThread([&] { logHasText = !f->LogMemo->document()->isEmpty(); });
    thread.LogLine = logHasText ? QStringLiteral("\r\n") : QString();
    thread.LogLine += QStringLiteral("[ %1 ]").arg(testName);
    thread.AddLogLine();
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

namespace {

void reportFailure(TQueryThread& thread, const Exception& e, const std::function<void()>& undo)
{
    if (undo) {
        try {
            undo();
        } catch (...) {
        }
    }
    thread.LogLine = Stamped(QStringLiteral("The query was interrupted by an execution error."));
    thread.HandleThreadException(e);
}

} // namespace

void RunGuarded(TQueryThread& thread, const std::function<void()>& body, const std::function<void()>& undo)
{
    try {
        body();
    } catch (...) {
        ReportCurrentException([&](const Exception& e) { reportFailure(thread, e, undo); });
    }
}

void ClearStatement(TQueryThread& thread)
{
    try {
        thread.Form()->LoadStatement(QString());
    } catch (...) {
        ReportCurrentException([&](const Exception& e) { thread.HandleThreadException(e); });
    }
}
