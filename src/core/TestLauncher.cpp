// The eight test commands: refuse while a job runs, move to the engine's test database, reset the documents
// and the Test Center, check the tables the test needs, ask for a record count where the test needs one, and
// start the test's job.
#include "core/MainForm.h"

#include "db/DatabaseError.h"
#include "engines/EngineBackEnd.h"
#include "rtl/Exceptions.h"
#include "ui/InpDlg.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>

namespace {

// Canonical paths resolve links, but are empty for a folder that does not exist, and then the
// cleaned texts are compared. So /data/x/ and /data/./x are the same either way, while a link
// equals its target only as long as both can be resolved.
bool sameFolder(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

// A folder as a shell takes it in a command line.
QString shellWord(const QString& text)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:+,=@%-]+$"));
    // A text with a space, or an empty one, does not match and is quoted.
    if (plain.match(text).hasMatch())
        return text;
    QString quoted = text;
    // Within single quotes only the quote itself is special, so each is written as a closing
    // quote, an escaped one and an opening one: my'dir comes out as 'my'\''dir'.
    quoted.replace(u'\'', QLatin1String("'\\''"));
    return QStringLiteral("'%1'").arg(quoted);
}

// The run command's name of the engine of a list entry: its first word ("DBISAM V2" gives dbisam,
// "BDE/Paradox" bde, "Advantage 5.7" advantage).
QString runEngineName(const QString& entry)
{
    static const QRegularExpression separator(QStringLiteral("[ /]"));
    // Takes what stands before the first space or slash, or the whole text when there is neither.
    return entry.trimmed().section(separator, 0, 0).toLower();
}

} // namespace

// True when the test may go on in the engine's own folder. That needs no question when there is no
// engine, when the window is already in that folder, or when this database was agreed to before.
// Otherwise a warning names both places and gives a command line that tests the connected database
// instead.
bool TMainForm::ConfirmTestPlace()
{
    // The names are joined directly, so DataFolder has to bring its closing slash.
    const QString testFolder = DataFolder + EngineFolderName;
    if (!CurrentEngine() || sameFolder(DatabasePath, testFolder) || TestsAgreedFor == DatabasePath)
        return true;
    // A folder whose connect reaches something other than itself names a remote server.
    const QString testTarget = CurrentEngine()->ConnectTarget(testFolder);
    const QString usedTarget = CurrentEngine()->ConnectTarget(DatabasePath);
    const bool testRemote = testTarget != testFolder, usedRemote = usedTarget != DatabasePath;
    const QString testPlace =
        testRemote
            ? QStringLiteral("the remote server %1, named by the connection.conf in %2").arg(testTarget, testFolder)
            : testFolder;
    const QString usedPlace =
        usedRemote
            ? QStringLiteral("the remote server %1, named by the connection.conf in %2").arg(usedTarget, DatabasePath)
            : DatabasePath;
    const QString command = QStringLiteral("tarnwick run --engine %1 --database %2")
                                .arg(runEngineName(DBEngineCombo->itemText(EngineIndex)), shellWord(DatabasePath));
    const QString other =
        usedRemote ? QStringLiteral("To test that server from the window, put a copy of its connection.conf into %1. "
                                    "Or test it without the window:")
                         .arg(testFolder)
                   : QStringLiteral("To test %1, run the tests without the window:").arg(DatabasePath);
    // The five texts go in with one call: in a chain of calls a %1 inside a path would be taken
    // for a place to fill.
    const QString text =
        QStringLiteral("Tests work in this engine's own database folder:\r\n    %1\r\nThe window is connected to:\r\n"
                       "    %2\r\n\r\n%3\r\n    %4\r\n\r\nRun the test %5?")
            .arg(testPlace, usedPlace, other, command,
                 testRemote ? QStringLiteral("on the remote server %1").arg(testTarget)
                            : QStringLiteral("in %1").arg(testFolder));
    if (dialogs_->MessageBox(this, TMsgType::Warning, QCoreApplication::applicationName(), text, mbYes | mbNo, mbNo)
        != mbYes)
        return false;
    // Only one path is kept: a Yes for a second database replaces it, and the first is asked about
    // again.
    TestsAgreedFor = DatabasePath;
    return true;
}

// The common start of the test commands. True leaves the window on the engine's test folder, with
// the former path in SavedDatabasePath for commands that have to go back; false means no move was
// made. The path is saved ahead of the move for that reason.
bool TMainForm::BeginTestCommand()
{
    if (RefuseWhileBusy())
        return false;
    if (!ConfirmTestPlace())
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
        // The documents are reset only after this question, so a Cancel leaves them as they were
        // and puts the former database back.
        SelectDatabase(SavedDatabasePath);
        return;
    }
    NewSQL();
    ClearTestInfo();
    TestName = QStringLiteral("Create Test Data");
    NoteBook->setCurrentWidget(TestSheet);
    StartJob(qjCreateTestData);
}

// Runs on the rows Table1 already has. An empty table brings a message and leaves the window in
// the test folder, while a failed count is reported as a missing table and brings the former
// database back.
void TMainForm::ac_TestsQueryTestExecute()
{
    if (!BeginTestCommand())
        return;
    // Called only while the action is unchecked, so a setting that is already on is left alone.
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

// Shared by the append and insert tests, which ask how many records to add. BeginTestCommand must
// have succeeded before, since a missing table leads back to SavedDatabasePath. A cancelled dialog
// starts nothing and leaves the window in the test folder.
void TMainForm::AskRecordCountAndStart(const QString& caption, const QString& verb, TQueryJob job)
{
    NewSQL();
    ClearTestInfo();
    NoteBook->setCurrentWidget(TestSheet);
    try {
        // The count also shows whether the table can be read. An empty table is no obstacle here:
        // the prompt then says 0 records.
        const int n = TableRecordCount(QStringLiteral("ATable"));
        // The dialog is made once and used again, so its title, label and text are set at each
        // call.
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
            // Blanks around the number are dropped and base 10 is used: " 5000 " gives 5000, while
            // an empty field, 1e5 or a number too large for an int leaves ok false.
            const int count = InputDlg->Edit1->text().trimmed().toInt(&ok, 10);
            if (!ok)
                throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(InputDlg->Edit1->text()));
            // A test of no records would report a run that did nothing as completed.
            if (count < 1)
                throw EConvertError(QStringLiteral("'%1' is not a valid record count").arg(InputDlg->Edit1->text()));
            // Set only after both checks, so a refused entry leaves the earlier count in place.
            RecordCount = count;
            TestName = InputDlg->windowTitle();
            StartJob(job);
        }
    } catch (const EDatabaseError&) {
        MissingTableWarning(QStringLiteral("ATable"));
        SelectDatabase(SavedDatabasePath);
    }
}

// Unlike the insert test, this one turns live requests on. That comes after BeginTestCommand, so a
// refused command does not change the setting.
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

// Shared by the tests that work on the rows ATable already has: no count is asked for, and the
// table's own becomes RecordCount. With 0 rows no job starts and the window stays in the test
// folder; when the count fails, the former database is selected again.
void TMainForm::StartOnFilledATable(const QString& testName, TQueryJob job, bool requestLive)
{
    if (!BeginTestCommand())
        return;
    // A false requestLive does not turn the setting off, it leaves it as it is.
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
    // Both traversal tests pass true, so live requests are on before their job starts; the update
    // and delete tests take the setting as it stands.
    StartOnFilledATable(QStringLiteral("Plain Traversal Test"), qjPlainTraversal, true);
}
void TMainForm::ac_TestsExtTraversalExecute()
{
    StartOnFilledATable(QStringLiteral("Extended Traversal Test"), qjExtTraversal, true);
}
