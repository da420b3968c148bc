// The eight test commands: refuse while a job runs, move to the engine's test database, reset the documents
// and the Test Center, check the tables the test needs, ask for a record count where the test needs one, and
// start the test's job.
#include "core/MainForm.h"

#include "db/DatabaseError.h"
#include "rtl/Exceptions.h"
#include "ui/InpDlg.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

bool TMainForm::BeginTestCommand()
{
    if (RefuseWhileBusy())
        return false;
    SavedDatabasePath = DatabasePath;
    SelectDatabase(DataFolder + EngineFolderName);
    return true;
}

void TMainForm::MissingTableWarning(const QString& table)
{
    dialogs_->MessageBox(
        this, TMsgType::Warning, QCoreApplication::applicationName(),
        QStringLiteral("%1 does not exist\r\nYou must Create Test Data before running this test.").arg(table), mbOK,
        mbOK);
}

void TMainForm::ac_TestsCreateTestdataExecute()
{
    if (!BeginTestCommand())
        return;
    // Filled test tables are never dropped without asking, whatever files the folder holds (engines that
    // keep one database file per folder have no per-table files to look for).
    if (engineOps_.TestTablesFilled(RecordCount)
        && dialogs_->MessageBox(this, TMsgType::Warning, QCoreApplication::applicationName(),
                                QStringLiteral("Test tables have already been created.\r\nDo you want to delete the "
                                               "existing tables and create new ones?"),
                                mbOK | mbCancel, mbOK)
               != mbOK) {
        SelectDatabase(SavedDatabasePath);
        return;
    }
    NewSQL();
    ClearTestInfo();
    TestName = QStringLiteral("Create Test Data");
    NoteBook->setCurrentWidget(TestSheet);
    StartJob(qjCreateTestData);
}

void TMainForm::ac_TestsQueryTestExecute()
{
    if (!BeginTestCommand())
        return;
    if (!ac_DataRequestLive->isChecked())
        ac_DataRequestLiveExecute();
    NewSQL();
    ClearTestInfo();
    NewLog();
    NoteBook->setCurrentWidget(TestSheet);
    try {
        RecordCount = TableRecordCount(QStringLiteral("Table1"));
        if (RecordCount != 0) {
            TestName = QStringLiteral("Query Performance Test");
            StartJob(qjQueryTest);
        } else {
            dialogs_->MessageBox(this, TMsgType::Information, QCoreApplication::applicationName(),
                                 QStringLiteral("Table1 does not have any records.\r\nYou must Create Test Data "
                                                "before running this test."),
                                 mbOK, mbOK);
        }
    } catch (const EDatabaseError&) {
        MissingTableWarning(QStringLiteral("Table1"));
        SelectDatabase(SavedDatabasePath);
    }
}

void TMainForm::AskRecordCountAndStart(const QString& caption, const QString& verb, TQueryJob job)
{
    NewSQL();
    ClearTestInfo();
    NoteBook->setCurrentWidget(TestSheet);
    try {
        const int n = TableRecordCount(QStringLiteral("ATable"));
        if (!InputDlg)
            InputDlg = new TInputDlg(this);
        InputDlg->setWindowTitle(caption);
        InputDlg->Label1->setText(
            QStringLiteral("ATable currently has %1 records.\r\n\r\nHow many records do you want to %2?")
                .arg(n)
                .arg(verb));
        InputDlg->Edit1->setText(QStringLiteral("100000"));
        if (dialogs_->ShowInput(*InputDlg)) {
            bool ok = false;
            const int count = InputDlg->Edit1->text().trimmed().toInt(&ok, 10);
            if (!ok)
                throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(InputDlg->Edit1->text()));
            // A test of no records would report a run that did nothing as completed.
            if (count < 1)
                throw EConvertError(QStringLiteral("'%1' is not a valid record count").arg(InputDlg->Edit1->text()));
            RecordCount = count;
            TestName = InputDlg->windowTitle();
            StartJob(job);
        }
    } catch (const EDatabaseError&) {
        MissingTableWarning(QStringLiteral("ATable"));
        SelectDatabase(SavedDatabasePath);
    }
}

void TMainForm::ac_TestsAppendTestExecute()
{
    if (!BeginTestCommand())
        return;
    if (!ac_DataRequestLive->isChecked())
        ac_DataRequestLiveExecute();
    AskRecordCountAndStart(QStringLiteral("Live Append Test"), QStringLiteral("append"), qjAppendTest);
}

void TMainForm::ac_TestsInsertTestExecute()
{
    if (!BeginTestCommand())
        return;
    AskRecordCountAndStart(QStringLiteral("SQL Insert Test"), QStringLiteral("INSERT"), qjInsertTest);
}

void TMainForm::StartOnFilledATable(const QString& testName, TQueryJob job, bool requestLive)
{
    if (!BeginTestCommand())
        return;
    if (requestLive && !ac_DataRequestLive->isChecked())
        ac_DataRequestLiveExecute();
    NewSQL();
    ClearTestInfo();
    NoteBook->setCurrentWidget(TestSheet);
    try {
        RecordCount = TableRecordCount(QStringLiteral("ATable"));
        if (RecordCount != 0) {
            TestName = testName;
            StartJob(job);
        } else {
            dialogs_->MessageBox(this, TMsgType::Information, QCoreApplication::applicationName(),
                                 QStringLiteral("ATable does not have any records.\r\nYou should insert some records "
                                                "before running this test."),
                                 mbOK, mbOK);
        }
    } catch (const EDatabaseError&) {
        MissingTableWarning(QStringLiteral("ATable"));
        SelectDatabase(SavedDatabasePath);
    }
}

void TMainForm::ac_TestsUpdateTestExecute()
{
    StartOnFilledATable(QStringLiteral("SQL Update Test"), qjUpdateTest, false);
}
void TMainForm::ac_TestsDeleteTestExecute()
{
    StartOnFilledATable(QStringLiteral("SQL Delete Test"), qjDeleteTest, false);
}
void TMainForm::ac_TestsPlainTraversalExecute()
{
    StartOnFilledATable(QStringLiteral("Plain Traversal Test"), qjPlainTraversal, true);
}
void TMainForm::ac_TestsExtTraversalExecute()
{
    StartOnFilledATable(QStringLiteral("Extended Traversal Test"), qjExtTraversal, true);
}
