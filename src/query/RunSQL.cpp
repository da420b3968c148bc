// The SQL Center's run: prepare (in SQL mode), open a SELECT or execute anything else, time it and log it.
#include "core/MainForm.h"
#include "query/QueryThread.h"

#include "db/DataSet.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"

#include <QDateTime>
#include <QPlainTextEdit>

// Reads the memo and the mode through Synchronize, then calls the form's statement methods in a
// fixed order, taking timings and counts back from its PrepareTime, ExecTime and RecordCount.
// LogLine is the buffer between the steps: each text is put there and AddLogLine() writes it,
// first the statement and then the outcome. An error in preparing, opening or executing takes the
// place of the outcome text.
void TQueryThread::DoRunSQL()
{
    TMainForm* f = Form();
    StatusText = QStringLiteral(" Query executing...");
    ShowStatus();
    bool logHasText = false, scriptMode = false;
    Synchronize([&] {
        logHasText = !f->LogMemo->document()->isEmpty();
        scriptMode = f->ScriptMode();
    });
    LogLine = logHasText ? QStringLiteral("\r\n") : QString();
    if (scriptMode)
        LogLine += QStringLiteral("[ Script ]");
    else
        LogLine += QStringLiteral("[ Query ]\r\n\r\n") + f->StatementText.trimmed() + QStringLiteral("\r\n");
    AddLogLine();
    try {
        if (!scriptMode) {
            f->UnprepareStatement();
            f->PrepareStatement();
        } else {
            // PrepareStatement() would have reset this; as it is skipped here, an earlier
            // prepare's time would otherwise be added to the script's.
            f->PrepareTime = 0;
        }
        if (f->StatementKind == QLatin1String("Select")) {
            f->OpenStatement();
            // Both times are in milliseconds: 200 to prepare and 1050 to open give 1.25 seconds,
            // shown with three decimals.
            LogLine = QStringLiteral("%1.%2 returned %3 records in %4 sec.")
                          .arg(f->MainDataSet->Name, QStringLiteral("Open"))
                          .arg(f->RecordCount)
                          .arg(FormatFloat(QStringLiteral("#,#0.000"), (f->PrepareTime + f->ExecTime) / 1000.0));
        } else {
            f->ExecuteStatement();
            const QString method = scriptMode ? QStringLiteral("ExecSQLScript") : QStringLiteral("ExecSQL");
            LogLine = QStringLiteral("%1.%2 executed in %3 sec - %4 records processed.")
                          .arg(f->MainDataSet->Name, method,
                               FormatFloat(QStringLiteral("#,#0.000"), (f->PrepareTime + f->ExecTime) / 1000.0))
                          .arg(f->RecordCount);
        }
    } catch (...) {
        LogLine = QStringLiteral("The query was interrupted by an execution error.");
        ReportCurrentException([this](const Exception& e) { HandleThreadException(e); });
    }
    // Both texts go in with one arg() call, so a percent sign in LogLine is not taken for a
    // placeholder.
    LogLine = QStringLiteral("%1: %2").arg(DateTimeToStr(QDateTime::currentDateTime()), LogLine);
    AddLogLine();
}
