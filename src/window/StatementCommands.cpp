// The window's side of the statement operations: the operations themselves (jobs/Statements.h) on the
// window's statement state, the handlers hooked on every engine's main query, Run SQL, RequestLive, and
// opening and closing the SQL Center's result.
#include "window/MainForm.h"
#include "window/WindowJobHost.h"

#include "db/DataSet.h"
#include "jobs/QueryThread.h"
#include "rtl/Exceptions.h"
#include "window/Dialogs.h"
#include "window/pages/SqlCenterPage.h"

#include <QAction>
#include <QCoreApplication>

QString TMainForm::FormatElapsed(uint32_t ms) { return ::FormatElapsed(ms); }

// Read from either thread: the choice is mirrored by the radio button's handler.
bool TMainForm::ScriptMode() const { return sqlCenter_->ScriptMode(); }

void TMainForm::LoadStatement(const QString& text) { statements_->Load(text); }
void TMainForm::FillRangeParams() { statements_->FillRangeParams(); }
void TMainForm::PrepareStatement() { statements_->Prepare(); }
void TMainForm::UnprepareStatement() { statements_->Unprepare(); }
void TMainForm::OpenStatement() { statements_->Open(); }
void TMainForm::ExecuteStatement() { statements_->Execute(); }

// ---- handlers on every engine's main query ----

// A job opens and closes its statement many times: the worker sets the values it also reads and only posts
// the window's part, in order with its other hand-offs.
void TMainForm::MainQueryAfterOpen(TDataSet* dataSet)
{
    DatasetEditable = dataSet->CanModify();
    PostToWindowThread([this] { sqlCenter_->ResultShown(); });
}

void TMainForm::MainQueryAfterClose(TDataSet*)
{
    DatasetEditable = false;
    statement_.InfoText1.clear();
    statement_.InfoText2.clear();
    PostToWindowThread([this] { sqlCenter_->ResultClosed(); });
}

bool TMainForm::MainQueryScriptError(const Exception& e)
{
    bool abortScript = true;
    // After a stop the failed statement is the interrupted one: the script ends without asking.
    if (QueryThread && QueryThread->Run().StopRequested())
        return abortScript;
    OnWindowThread([&] {
        const int answer =
            dialogs_->MessageBox(this, TMsgType::Error, QCoreApplication::applicationName(),
                                 QStringLiteral("The script was interrupted by the following error: \r\n\r\n")
                                     + e.Message + QStringLiteral("\r\n\r\nWould you like to abort the script?"),
                                 mbYes | mbNo, mbYes);
        abortScript = answer != mbNo;
    });
    return abortScript;
}

// ---- commands ----

namespace {

// True when the text holds nothing but blanks, -- line comments and /* */ comments.
bool onlyComments(const QString& text)
{
    for (qsizetype i = 0; i < text.size();) {
        if (text[i].isSpace()) {
            ++i;
        } else if (text.mid(i, 2) == QLatin1String("--")) {
            const qsizetype end = text.indexOf(u'\n', i);
            i = end < 0 ? text.size() : end + 1;
        } else if (text.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? text.size() : end + 2;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

void TMainForm::ac_DataRunSQLExecute()
{
    if (RefuseWhileBusy())
        return;
    // Run SQL stays enabled on any text: a text it cannot run is answered with the reason in the status bar.
    if (!statement_.SQLRunnable) {
        AppHint(onlyComments(sqlCenter_->Text())
                    ? QStringLiteral("There is no SQL to run.")
                    : QStringLiteral("Run SQL cannot run this text: it must begin with SELECT, INSERT, UPDATE, "
                                     "DELETE, ALTER, CREATE or DROP."));
        return;
    }
    SavedDatabasePath.clear();
    StartJob(qjRunSQL);
}

void TMainForm::ac_DataRequestLiveExecute()
{
    if (RefuseWhileBusy())
        return;
    ac_DataRequestLive->setChecked(!ac_DataRequestLive->isChecked());
    UnprepareStatement();
    ApplyRequestLive();
    if (CurrentPage() == sqlCenter_)
        sqlCenter_->FocusEditor();
}

void TMainForm::ac_DataOpenDatasetExecute()
{
    if (RefuseWhileBusy())
        return;
    SavedDatabasePath.clear();
    StartJob(qjOpenDataset);
}

void TMainForm::ac_DataCloseDatasetExecute()
{
    if (RefuseWhileBusy())
        return;
    MainDataSet()->Close();
    ac_DataOpenDataset->setEnabled(true);
}
