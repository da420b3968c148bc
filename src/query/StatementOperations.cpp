// The statement operations the SQL Center and every test share: prepare, unprepare, open, execute, and
// the text of an elapsed time; the handlers hooked on every engine's main query; Run SQL and RequestLive.
#include "core/MainForm.h"

#include "db/DataSet.h"
#include "db/sqlite/DBISAMComponents.h"
#include "engines/DbDBISAM.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/Timer.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QCoreApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>

namespace {

void setRunHint(QAction* a, const QString& hint)
{
    const int bar = int(hint.indexOf(u'|'));
    a->setToolTip(bar < 0 ? hint : hint.left(bar));
    a->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
    a->setProperty("Hint", hint);
}

// The status texts of the last statement run. A test runs its statement once per record, mostly with the
// same count and one of a few short times, so the count's text is made again only when the count changed
// and the texts of the shortest times are kept once made.
QString executionTimeText(uint32_t ms)
{
    constexpr uint32_t kKept = 64;
    if (ms >= kKept) // seconds and minutes follow the locale
        return QStringLiteral("Execution time: %1").arg(TMainForm::FormatElapsed(ms));
    thread_local QString shortTimes[kKept];
    QString& text = shortTimes[ms];
    if (text.isNull())
        text = QStringLiteral("Execution time: %1").arg(TMainForm::FormatElapsed(ms));
    return text;
}

const QString& recordsText(int count)
{
    thread_local int shownCount = -1;
    thread_local QString text;
    if (count != shownCount || text.isNull()) {
        shownCount = count;
        text = QStringLiteral("Records: %1").arg(count);
    }
    return text;
}

} // namespace

QString TMainForm::FormatElapsed(uint32_t ms)
{
    if (ms < 10000)
        return QStringLiteral("%1 ms").arg(ms);
    if (ms < 10000000)
        return QStringLiteral("%1 sec").arg(FormatFloat(QStringLiteral("0"), ms / 1000.0));
    return QStringLiteral("%1 min").arg(FormatFloat(QStringLiteral("0"), ms / 60000.0));
}

void TMainForm::PrepareStatement()
{
    PrepareTime = 0;
    ExecTime = 0;
    RecordCount = 0;
    if (MainDataSet->Active())
        MainDataSet->Close();
    const uint32_t t0 = TickCount();
    try {
        MainDataSet->Prepare();
        PrepareTime = int(TickCount() - t0);
        SQLPrepared = true;
        QueryStateText = QStringLiteral("%1 Prepared").arg(MainDataSet->Name);
        // Only shown: a job's worker does not wait for it.
        PostToWindowThread([this, state = QueryStateText] {
            setRunHint(ac_DataRunSQL, QStringLiteral("Run SQL"));
            StatusPanels[3]->setText(QStringLiteral("%1     ").arg(state));
        });
    } catch (...) {
        ClearStatus();
        throw;
    }
}

void TMainForm::UnprepareStatement()
{
    MainDataSet->Close();
    MainDataSet->UnPrepare();
    SQLPrepared = false;
    PrepareTime = 0;
    QueryStateText = QStringLiteral("%1 Unprepared").arg(MainDataSet->Name);
    PostToWindowThread([this] { setRunHint(ac_DataRunSQL, QStringLiteral("Run SQL|Prepare and run SQL")); });
}

void TMainForm::OpenStatement()
{
    if (MainDataSet->Active())
        MainDataSet->Close();
    const uint32_t t0 = TickCount();
    try {
        MainDataSet->Open();
        RecordCount = MainDataSet->RecordCount();
        ExecTime = int(TickCount() - t0);
        InfoText1 = executionTimeText(uint32_t(PrepareTime + ExecTime));
        InfoText2 = recordsText(RecordCount);
        InfoWidth1 = 150;
        InfoWidth2 = 125;
    } catch (...) {
        ClearStatus();
        throw;
    }
}

void TMainForm::ExecuteStatement()
{
    const uint32_t t0 = TickCount();
    try {
        if (CurrentEngine->Name == QLatin1String("DBISAM") && StatementKind == QLatin1String("Script")) {
            RecordCount = static_cast<TDBISAM*>(CurrentEngine)->MainQuery->ExecScript();
        } else {
            MainDataSet->ExecSQL();
            RecordCount = MainDataSet->RowsAffected();
        }
        ExecTime = int(TickCount() - t0);
        InfoText1 = executionTimeText(uint32_t(PrepareTime + ExecTime));
        InfoWidth1 = 150;
        const bool noCount = StatementKind == QLatin1String("Alter") || StatementKind == QLatin1String("Create")
                             || StatementKind == QLatin1String("Drop")
                             || (StatementKind == QLatin1String("Script") && RecordCount == 0);
        if (noCount) {
            InfoText2.clear();
            InfoWidth2 = 0;
        } else {
            InfoText2 = recordsText(RecordCount);
            InfoWidth2 = 125;
        }
    } catch (...) {
        ClearStatus();
        throw;
    }
}

// ---- handlers on every engine's main query ----

// A job opens and closes its statement many times: the worker sets the values it also reads and only posts
// the window's part, in order with its other hand-offs.
void TMainForm::MainQueryAfterOpen(TDataSet* dataSet)
{
    DatasetEditable = dataSet->CanModify();
    PostToWindowThread([this] { SQLControl = SQLGrid; });
}

void TMainForm::MainQueryAfterClose(TDataSet*)
{
    DatasetEditable = false;
    InfoText1.clear();
    InfoText2.clear();
    PostToWindowThread([this] {
        SQLGrid->hide();
        SQLControl = SQLMemo;
    });
}

void TMainForm::MainQueryScriptError(TDBISAMQuery*, const Exception& e, bool& abortScript)
{
    OnWindowThread([&] {
        const int answer = dialogs_->MessageBox(
            this, TMsgType::Error, QCoreApplication::applicationName(),
            QStringLiteral("The script was interrupted by the following error: \r\n\r\n") + e.Message
                + QStringLiteral("\r\n\r\nWould you like to abort the script?"),
            mbYes | mbNo, mbYes);
        abortScript = answer != mbNo;
    });
}

// ---- commands ----

void TMainForm::ac_DataRunSQLExecute()
{
    if (Busy)
        return;
    SavedDatabasePath.clear();
    StartJob(qjRunSQL);
}

void TMainForm::ac_DataRequestLiveExecute()
{
    if (Busy)
        return;
    ac_DataRequestLive->setChecked(!ac_DataRequestLive->isChecked());
    UnprepareStatement();
    ApplyRequestLive();
    if (NoteBook->currentWidget() == SQLSheet)
        SQLMemo->setFocus();
}

void TMainForm::ac_DataOpenDatasetExecute()
{
    if (Busy)
        return;
    SavedDatabasePath.clear();
    StartJob(qjOpenDataset);
}

void TMainForm::ac_DataCloseDatasetExecute()
{
    if (Busy)
        return;
    MainDataSet->Close();
    ac_DataOpenDataset->setEnabled(true);
}
