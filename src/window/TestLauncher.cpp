// The test commands, one for every test of the test table: refuse while a job runs, move to the engine's test
// database, ask what the test asks for (the clients of the Concurrent Clients Test), reset the documents and
// the Test Center, check the tables the test needs, ask for a record count where the test needs one, and
// start the test's job.
#include "window/MainForm.h"

#include "engines/EngineBackEnd.h"
#include "engines/EngineDescriptor.h"
#include "jobs/TestChecks.h"
#include "jobs/TestTable.h"
#include "rtl/Exceptions.h"
#include "window/ClientsDlg.h"
#include "window/InpDlg.h"
#include "window/pages/TestCenterPage.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

// Canonical paths resolve links but need both folders to exist. If either is missing, the cleaned
// spellings decide instead, so "/d/x/../db/" still equals "/d/db".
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
    // An empty text or one with a blank does not match and is quoted.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:+,=@%-]+$"));
    if (plain.match(text).hasMatch())
        return text;
    QString quoted = text;
    // Inside single quotes a shell takes everything literally except the quote itself, so each one
    // closes the quoting, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    quoted.replace(u'\'', QLatin1String("'\\''"));
    return QStringLiteral("'%1'").arg(quoted);
}

} // namespace

// Asks before a test command leaves the connected database for the engine's test folder. It passes
// without asking when no engine is current, when both are the same folder, or when the user has
// already agreed for this very path. TestsAgreedFor holds one path, so agreeing for another
// replaces it.
bool TMainForm::ConfirmTestPlace()
{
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
    const QString command =
        QStringLiteral("tarnwick run --engine %1 --database %2")
            .arg(QLatin1String(EngineOfSlot(DBEngineCombo->itemText(EngineIndex))->SlotAlias), shellWord(DatabasePath));
    const QString other =
        usedRemote ? QStringLiteral("To test that server from the window, put a copy of its connection.conf into %1. "
                                    "Or test it without the window:")
                         .arg(testFolder)
                   : QStringLiteral("To test %1, run the tests without the window:").arg(DatabasePath);
    // One arg call with all five texts fills the places in a single pass, so a "%1" inside a
    // folder name is not taken for a place.
    const QString text =
        QStringLiteral("Tests work in this engine's own database folder:\r\n    %1\r\nThe window is connected to:\r\n"
                       "    %2\r\n\r\n%3\r\n    %4\r\n\r\nRun the test %5?")
            .arg(testPlace, usedPlace, other, command,
                 testRemote ? QStringLiteral("on the remote server %1").arg(testTarget)
                            : QStringLiteral("in %1").arg(testFolder));
    if (dialogs_->MessageBox(this, TMsgType::Warning, QCoreApplication::applicationName(), text, mbYes | mbNo, mbNo)
        != mbYes)
        return false;
    TestsAgreedFor = DatabasePath;
    return true;
}

// The database is switched only after the busy check and the question have passed. The path is
// saved before the switch, because later steps use SavedDatabasePath to go back.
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

// Gives null for a test without an action, so callers must check.
QAction* TMainForm::TestAction(const TTest& test) const
{
    const auto it = testActions_.find(test.Id);
    return it == testActions_.end() ? nullptr : it->second;
}

// AskTestParameters and ConfirmFreshTables run before NewSQL and ClearTestInfo, so cancelling
// there skips the reset. CheckTestTable runs after it, with the Test Center already on show.
// StartJob is reached only when all these steps have returned true.
void TMainForm::TestCommandExecute(const TTest& test)
{
    if (!BeginTestCommand())
        return;
    if (!AskTestParameters(test)) {
        SelectDatabase(SavedDatabasePath);
        return;
    }
    if (test.Before.RequestLive && !ac_DataRequestLive->isChecked())
        ac_DataRequestLiveExecute();
    if (!ConfirmFreshTables(test))
        return;
    NewSQL();
    testCenter_->ClearTestInfo();
    if (test.After.End == TTestEnd::SavesTheLog)
        NewLog();
    ShowPage(*testCenter_);
    if (!CheckTestTable(test))
        return;
    TestName = QLatin1String(test.Title);
    StartJob(test.Id);
}

// Handles only tests that build their tables anew; CheckTestTable lets those pass and handles the
// rest, so a test's tables are checked by one of the two. Declining goes back to the saved
// database.
bool TMainForm::ConfirmFreshTables(const TTest& test)
{
    if (test.Before.Start != TTestStart::FreshTables)
        return true;
    // Filled test tables are never dropped without asking, whatever files the folder holds (engines that keep
    // one database file per folder have no per-table files to look for).
    const TTestCheck check = CheckTest(test, engineOps_);
    statement_.RecordCount = check.Count;
    if (check.State == TTestCheck::TablesFilled
        && dialogs_->MessageBox(this, TMsgType::Warning, QCoreApplication::applicationName(),
                                QStringLiteral("Test tables have already been created.\r\nDo you want to delete "
                                               "the existing tables and create new ones?"),
                                mbOK | mbCancel, mbOK)
               != mbOK) {
        SelectDatabase(SavedDatabasePath);
        return false;
    }
    return true;
}

// Also settles statement_.RecordCount for the job: the table's present count or, for tests that
// add records, the number the user enters.
bool TMainForm::CheckTestTable(const TTest& test)
{
    if (test.Before.Start == TTestStart::FreshTables)
        return true;
    const TTestCheck check = CheckTest(test, engineOps_);
    const QString table = QLatin1String(test.Before.Table);
    if (check.State == TTestCheck::TableMissing) {
        MissingTableWarning(table);
        SelectDatabase(SavedDatabasePath);
        return false;
    }
    // Taken before the empty check, since a table with no records is a valid start for a test that
    // adds them.
    if (test.Before.Start == TTestStart::AddsRecords)
        return AskRecordCount(test, check.Count);
    statement_.RecordCount = check.Count;
    if (check.State != TTestCheck::TableEmpty)
        return true;
    // Table1 is filled by Create Test Data alone; ATable also by the tests that add records.
    const QString advice = table == QLatin1String("Table1")
                               ? QStringLiteral("You must Create Test Data before running this test.")
                               : QStringLiteral("You should insert some records before running this test.");
    dialogs_->MessageBox(this, TMsgType::Information, QCoreApplication::applicationName(),
                         QStringLiteral("%1 does not have any records.\r\n%2").arg(table, advice), mbOK, mbOK);
    return false;
}

// The dialog is made on first use and kept. A cancel leaves statement_.RecordCount unchanged, and
// a bad entry throws, which ends the command before StartJob.
bool TMainForm::AskRecordCount(const TTest& test, int tableCount)
{
    if (!InputDlg)
        InputDlg = new TInputDlg(this);
    InputDlg->setWindowTitle(QLatin1String(test.Title));
    InputDlg->Label1->setText(QStringLiteral("%1 currently has %2 records.\r\n\r\nHow many records do you want to %3?")
                                  .arg(QLatin1String(test.Before.Table))
                                  .arg(tableCount)
                                  .arg(QLatin1String(test.Before.CountVerb)));
    // Set anew each time, so an earlier entry does not carry over.
    InputDlg->Edit1->setText(QStringLiteral("100000"));
    if (!dialogs_->ShowInput(*InputDlg))
        return false;
    bool ok = false;
    // Blanks around the number are dropped; "1e5" fails, and so does 3000000000, which does not
    // fit a 32-bit int.
    const int count = InputDlg->Edit1->text().trimmed().toInt(&ok, 10);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(InputDlg->Edit1->text()));
    // A test of no records would report a run that did nothing as completed.
    if (count < 1)
        throw EConvertError(QStringLiteral("'%1' is not a valid record count").arg(InputDlg->Edit1->text()));
    statement_.RecordCount = count;
    return true;
}

bool TMainForm::AskTestParameters(const TTest& test)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point to
    // a new kind of question. A value outside the cases asks nothing.
    switch (test.Before.Asks) {
    case TTestAsks::Nothing:
        return true;
    case TTestAsks::ClientsRun:
        return AskClientsRun();
    }
    return true;
}

// The dialog is built from clientsRequest_ once and then reused. A false return, from a cancel or
// from an entry that Read refuses, makes TestCommandExecute go back to the saved database.
bool TMainForm::AskClientsRun()
{
    if (!ClientsDlg)
        ClientsDlg = new TClientsDlg(clientsRequest_, this);
    if (!dialogs_->ShowClients(*ClientsDlg))
        return false;
    QString problem;
    if (!ClientsDlg->Read(clientsRequest_, problem)) {
        dialogs_->MessageBox(this, TMsgType::Warning, QCoreApplication::applicationName(), problem, mbOK, mbOK);
        return false;
    }
    return true;
}
