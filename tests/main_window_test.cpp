// The main window driven headless on real engines: start-up, engine and database selection, command state,
// status bar and the document questions.
#include "db/DataSet.h"
#include "db/DataSource.h"
#include "db/Database.h"
#include "engines/EngineBackEnd.h"
#include "support/WindowFixture.h"

#include <QAbstractEventDispatcher>
#include <QApplication>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <sys/stat.h>

namespace {

// Checks the window as a user would meet it: a scenario starts it, queues the answers its dialogs
// will get, triggers an action or calls a change handler, and then compares controls, fields and
// the recorded dialog boxes. Start() has to run before the helpers here that reach the window
// through form. Answers must be queued before the action that asks for them. Documents and
// databases are real files in real folders, so a scenario can damage a database file or put a pipe
// in the place of a document and watch what the window does.
class MainWindow : public WindowFixture {
protected:
    QString panel(int i) { return WindowFrame(*form).statusPanel(i)->text(); }
    // Sets the list and then runs the change handler itself, within Guarded. A connect that fails
    // in there reaches the scenario as an error box in dialogs.boxes, not as an exception that
    // ends the test.
    void pickEngine(int index)
    {
        WindowFrame(*form).engineCombo()->setCurrentIndex(index);
        form->Guarded([this] { form->DBEngineComboChange(); });
    }
    // The file is cut to nothing if it exists and opened without text mode, so CR LF pairs are
    // written as given. A failed open returns from this helper only; the calling test is marked as
    // failed but goes on.
    void writeFile(const QString& path, const QByteArray& data)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // Reads the raw bytes, which lets the tests see the line ends. A file that cannot be opened
    // gives the same empty result as an empty file.
    QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(MainWindow, StartsOnDBISAMWithItsFoldersAndState)
{
    TMainForm& f = Start();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Tarnwick  (DBISAM V2.05)"));
    // The folders must exist after the start alone, as nothing in the scenario makes them.
    for (const char* sub : {"Data", "Data/DBISAM", "Docs", "Log", "SQL", "SQL/AppScripts"})
        EXPECT_TRUE(QDir(appFolder() + QLatin1String(sub)).exists()) << sub;
    EXPECT_EQ(f.AppFolder, appFolder());
    EXPECT_EQ(f.DatabasePath, appFolder() + QStringLiteral("Data/DBISAM"));
    // The engine's own folder is the single entry of the database list on a fresh start.
    EXPECT_EQ(WindowFrame(f).databaseCombo()->count(), 1);
    EXPECT_EQ(WindowFrame(f).engineCombo()->currentText(), QStringLiteral(" DBISAM V2"));
    EXPECT_EQ(f.CurrentEngine()->Name, QStringLiteral("DBISAM"));
    EXPECT_EQ(WindowFrame(f).notebook()->currentWidget(), SqlPage(f).sheet());
    EXPECT_TRUE(SqlPage(f).helpPanel()->isHidden());
    EXPECT_TRUE(SqlPage(f).grid()->isHidden());
    EXPECT_TRUE(Action(f, "ac_DataRequestLive")->isChecked());
    EXPECT_TRUE(SqlPage(f).sqlRadio()->isChecked());
    EXPECT_TRUE(SqlPage(f).scriptRadio()->isEnabled());
    EXPECT_FALSE(Action(f, "ac_DataCloseDataset")->isEnabled());
    // An index of -1 means that no stored query is chosen, which goes with the empty memo checked
    // next.
    EXPECT_EQ(SqlPage(f).queryCombo()->currentIndex(), -1);
    EXPECT_TRUE(SqlPage(f).memo()->toPlainText().isEmpty());
    EXPECT_EQ(f.SQLFileName, QStringLiteral("New.SQL"));
    EXPECT_EQ(f.LogFileName, QStringLiteral("New.log"));
    // The state panel is checked after this refresh, which brings the commands and status texts up
    // to date.
    f.RefreshCommands();
    EXPECT_EQ(panel(3), QStringLiteral("DBISAMQuery Unprepared     "));
    // 155 wide, or wider where the desktop's font needs it for the whole text.
    EXPECT_GE(WindowFrame(f).statusPanel(3)->width(), 155);
    // Compares the width of the text in the panel's own font with the room inside its borders, so
    // the check holds for whatever font the desktop has.
    EXPECT_LE(WindowFrame(f).statusPanel(3)->fontMetrics().horizontalAdvance(panel(3)),
              WindowFrame(f).statusPanel(3)->contentsRect().width());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST(AppFolder, IsTheExecutablesFolderKeepingTheCurrentDirectorysLetterCase)
{
    // When the current directory and the program's folder differ only in letter case, the spelling
    // of the current directory wins; otherwise the program's folder is used. In both cases the
    // result ends in exactly one slash, also when the current directory had one.
    struct Case {
        const char* current;
        const char* exe;
        const char* expected;
    } cases[] = {
        {"/home/u", "/opt/tarnwick/bin", "/opt/tarnwick/bin/"},
        {"/opt/Tarnwick/Bin", "/opt/tarnwick/bin", "/opt/Tarnwick/Bin/"},
        {"/opt/tarnwick/bin/", "/opt/tarnwick/bin", "/opt/tarnwick/bin/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TMainForm::WorkOutAppFolder(QLatin1String(c.current), QLatin1String(c.exe)),
                  QLatin1String(c.expected));
}

TEST_F(MainWindow, StartedFromAnotherDirectoryStillUsesTheProgramFolder)
{
    TempFolder elsewhere;
    // Has to come before Start(), because the window works out its folders while it starts.
    QDir::setCurrent(elsewhere.path());
    TMainForm& f = Start();
    EXPECT_EQ(f.AppFolder, appFolder());
    // Nothing may have been created in the directory the program was started from.
    EXPECT_FALSE(QDir(elsewhere.sub(QStringLiteral("Data"))).exists());
}

TEST_F(MainWindow, PickingTheEngineInUseDoesNothing)
{
    TMainForm& f = Start();
    // A changed document with a name of its own would bring up the save question if the switch
    // went ahead. The empty list of boxes below therefore shows that the handler stopped before
    // that point.
    f.SQLFileName = QStringLiteral("/tmp/x.SQL");
    f.SQLModified = true;
    TEngineBackEnd* before = f.CurrentEngine();
    pickEngine(0);
    EXPECT_EQ(f.CurrentEngine(), before);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(MainWindow, CommandStateFollowsPageMemosAndStatement)
{
    TMainForm& f = Start();
    // The first three flags say which memo holds text, the last two what Save and Print must then
    // be. Save As follows Save.
    struct Case {
        QWidget* page;
        bool sql, test, log;
        bool save, print;
    };
    // Save needs text in the memo of the SQL or log page that is in front, and text on other pages
    // does not count. The test page can be printed but not saved, and the data page offers
    // neither, even with all three memos filled.
    const Case cases[] = {
        {SqlPage(f).sheet(), true, false, false, true, true},   {SqlPage(f).sheet(), false, true, true, false, false},
        {DataPage(f).sheet(), true, true, true, false, false},  {TestPage(f).sheet(), false, true, false, false, true},
        {TestPage(f).sheet(), true, false, true, false, false}, {LogPage(f).sheet(), false, false, true, true, true},
    };
    for (const Case& c : cases) {
        WindowFrame(f).notebook()->setCurrentWidget(c.page);
        SqlPage(f).memo()->setPlainText(c.sql ? QStringLiteral("x") : QString());
        TestPage(f).memo()->setPlainText(c.test ? QStringLiteral("x") : QString());
        LogPage(f).memo()->setPlainText(c.log ? QStringLiteral("x") : QString());
        f.RefreshCommands();
        EXPECT_EQ(Action(f, "ac_FileSave")->isEnabled(), c.save);
        EXPECT_EQ(Action(f, "ac_FileSaveAs")->isEnabled(), c.save);
        EXPECT_EQ(Action(f, "ac_FilePrint")->isEnabled(), c.print);
        // The clear buttons follow their own memo, whatever page is in front.
        EXPECT_EQ(SqlPage(f).clearButton()->isEnabled(), c.sql);
        EXPECT_EQ(TestPage(f).clearButton()->isEnabled(), c.test);
        EXPECT_EQ(LogPage(f).clearButton()->isEnabled(), c.log);
    }
    // Open and Close Dataset follow the statement kind (in its exact letter case) and the open state.
    for (const char* kind : {"Select", "SELECT", "Insert"}) {
        f.Statement().StatementKind = QLatin1String(kind);
        f.RefreshCommands();
        // Only the spelling Select enables the command; SELECT does not, although SQL would take
        // both as the same word.
        EXPECT_EQ(Action(f, "ac_DataOpenDataset")->isEnabled(), f.Statement().StatementKind == QLatin1String("Select"))
            << kind;
        EXPECT_FALSE(Action(f, "ac_DataCloseDataset")->isEnabled());
    }
    f.Statement().StatementKind = QStringLiteral("Select");
    // Opens the dataset directly, not through the command, so the change in the two commands can
    // come only from the refresh reading the open state.
    f.MainDataSet()->SetSQLText(QStringLiteral("select 1 as X"));
    f.MainDataSet()->Open();
    f.RefreshCommands();
    EXPECT_FALSE(Action(f, "ac_DataOpenDataset")->isEnabled());
    EXPECT_TRUE(Action(f, "ac_DataCloseDataset")->isEnabled());
    // While a job runs only Save and Save As follow the memos.
    f.Busy = true;
    WindowFrame(f).notebook()->setCurrentWidget(LogPage(f).sheet());
    // An empty log on the log page would disable both Save and Print if no job were running. Print
    // was enabled by the earlier refreshes, so finding it still enabled shows that a refresh
    // during a job leaves it alone.
    LogPage(f).memo()->clear();
    f.RefreshCommands();
    EXPECT_FALSE(Action(f, "ac_FileSave")->isEnabled());
    EXPECT_TRUE(Action(f, "ac_FilePrint")->isEnabled()); // kept as it was
    // The flag was set by hand with no job behind it, so it is taken back before the dataset is
    // closed and the window goes.
    f.Busy = false;
    f.MainDataSet()->Close();
}

TEST_F(MainWindow, StatusPanelsTakeRoomOnlyForTheirTexts)
{
    TMainForm& f = Start();
    // A fixed size gives the first panel a known amount of room to fill, which the width check
    // further down relies on.
    f.resize(800, 500);
    Pump();
    // An empty text hides its panel altogether even though a width of 150 is set for it.
    f.Statement().InfoText1.clear();
    f.Statement().InfoText2 = QStringLiteral("Records: 5");
    f.Statement().InfoWidth1 = 150;
    f.Statement().InfoWidth2 = 125;
    f.HintText = QStringLiteral("hello");
    f.RefreshStatusBar();
    // Lets the pending layout work run first; widths read before that could still be the old ones.
    Pump();
    EXPECT_FALSE(WindowFrame(f).statusPanel(1)->isVisible());
    EXPECT_EQ(WindowFrame(f).statusPanel(2)->width(), 125);
    EXPECT_EQ(panel(0), QStringLiteral(" hello"));
    EXPECT_EQ(panel(2), QStringLiteral(" Records: 5"));
    // The hint panel takes up the space the others leave, so it is much wider than its short text
    // needs.
    EXPECT_GT(WindowFrame(f).statusPanel(0)->width(), 300);
    f.AppHint(QStringLiteral("a hint"));
    EXPECT_EQ(panel(0), QStringLiteral(" a hint"));
    // A running job has the status bar to itself: the hint is dropped, not kept for later, and the
    // earlier one stays.
    f.Busy = true;
    f.AppHint(QStringLiteral("ignored while a job runs"));
    EXPECT_EQ(panel(0), QStringLiteral(" a hint"));
    f.Busy = false;
    f.ClearStatus();
    // Texts in this panel have a leading blank, so a cleared panel shows that blank and not an
    // empty string.
    EXPECT_EQ(panel(0), QStringLiteral(" "));
    EXPECT_EQ(panel(3), QStringLiteral("DBISAMQuery Unprepared     "));
}

TEST_F(MainWindow, ScratchDocumentsAreNeverAskedAbout)
{
    TMainForm& f = Start();
    SqlPage(f).memo()->setPlainText(QStringLiteral("select 1"));
    LogPage(f).memo()->setPlainText(QStringLiteral("a log line"));
    // Both documents count as changed here. The absence of questions must therefore come from
    // their names, New.SQL and New.log, and not from a missing flag.
    EXPECT_TRUE(f.SQLModified);
    EXPECT_TRUE(f.LogModified);
    Trigger("ac_FileNewSQL");
    EXPECT_TRUE(SqlPage(f).memo()->toPlainText().isEmpty());
    EXPECT_FALSE(f.SQLModified);
    // The window agrees to close without a question, which the empty list of boxes confirms for
    // both New and Close.
    EXPECT_TRUE(f.FormCloseQuery());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(MainWindow, ChangedNamedDocumentsAreAskedAboutOnNewAndClose)
{
    TMainForm& f = Start();
    const QString sqlFile = appFolder() + QStringLiteral("SQL/mine.SQL");
    const QString logFile = appFolder() + QStringLiteral("Log/run.log");
    writeFile(sqlFile, "select 1\r\n");
    writeFile(logFile, "old\r\n");
    // The queued name stands in for the user's choice in the file dialog.
    dialogs.fileAnswers = {sqlFile};
    Trigger("ac_FileOpen");
    EXPECT_EQ(f.SQLFileName, sqlFile);
    // The line end that closes the file does not show up as an empty last line in the memo, and
    // loading does not count as a change.
    EXPECT_EQ(SqlPage(f).memo()->toPlainText(), QStringLiteral("select 1"));
    EXPECT_FALSE(f.SQLModified);
    // Open works on the document of the page in front, so the log page has to be chosen before the
    // log file can be opened.
    WindowFrame(f).notebook()->setCurrentWidget(LogPage(f).sheet());
    dialogs.fileAnswers = {logFile};
    Trigger("ac_FileOpen");
    EXPECT_EQ(f.LogFileName, logFile);

    // Cancel at the first close question still asks the second; Cancel keeps the window open.
    SqlPage(f).memo()->appendPlainText(QStringLiteral("-- more"));
    LogPage(f).memo()->appendPlainText(QStringLiteral("new"));
    dialogs.boxAnswers = {mbCancel, mbNo};
    // Cancel for the SQL document outweighs the No given afterwards for the log, so the result is
    // false.
    EXPECT_FALSE(f.FormCloseQuery());
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].caption, QStringLiteral("Save file as"));
    EXPECT_EQ(dialogs.boxes[0].text, sqlFile + QStringLiteral(" has changed.\r\nDo you want to save the changes?"));
    EXPECT_EQ(dialogs.boxes[0].buttons, mbYes | mbNo | mbCancel);
    EXPECT_EQ(dialogs.boxes[0].defaultButton, mbYes);
    EXPECT_EQ(dialogs.boxes[1].text, logFile + QStringLiteral(" has changed.\r\nDo you want to save the changes?"));

    // Cancel at New SQL abandons it; Yes saves with CR LF line ends, then resets.
    dialogs.boxAnswers = {mbCancel};
    // After Cancel, the name and the text must both be as before, so nothing may be reset until
    // the question is answered.
    Trigger("ac_FileNewSQL");
    EXPECT_EQ(f.SQLFileName, sqlFile);
    EXPECT_FALSE(SqlPage(f).memo()->toPlainText().isEmpty());
    dialogs.boxAnswers = {mbYes};
    Trigger("ac_FileNewSQL");
    // The memo holds its lines without CR, so the pairs in the file come from saving. The last
    // line gets one too, as it had in the file that was opened.
    EXPECT_EQ(readFile(sqlFile), QByteArray("select 1\r\n-- more\r\n"));
    EXPECT_EQ(f.SQLFileName, QStringLiteral("New.SQL"));
    // An answer left in the queue would mean that an expected question was not asked.
    EXPECT_TRUE(dialogs.AllUsed());
}

TEST_F(MainWindow, SaveAsAsksBeforeReplacingAndOpenHonoursTheExactExtension)
{
    TMainForm& f = Start();
    const QString target = appFolder() + QStringLiteral("SQL/exists.SQL");
    // The content differs from what the memo will hold, so an overwrite would be visible.
    writeFile(target, "keep\r\n");
    SqlPage(f).memo()->setPlainText(QStringLiteral("select 2"));
    dialogs.fileAnswers = {target};
    dialogs.boxAnswers = {mbNo};
    Trigger("ac_FileSaveAs");
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].fileName, QStringLiteral("New.SQL"));
    EXPECT_EQ(dialogs.fileRequests[0].folder, f.SQLFolder);
    EXPECT_EQ(dialogs.fileRequests[0].filterIndex, 0);
    EXPECT_EQ(dialogs.boxes.back().text, target + QStringLiteral(" already exists.\r\nDo you want to replace it?"));
    // No is the default button here, unlike in the save question, where it is Yes: pressing Enter
    // must not destroy a file.
    EXPECT_EQ(dialogs.boxes.back().defaultButton, mbNo);
    // After No, the old file is whole and the document keeps its scratch name, so the refused save
    // changed neither of them.
    EXPECT_EQ(readFile(target), QByteArray("keep\r\n"));
    EXPECT_EQ(f.SQLFileName, QStringLiteral("New.SQL"));

    // A pipe under an SQL name is neither replaced nor waited on: Save As and Open say what it is, and the
    // document stays as it was.
    const QString fifo = appFolder() + QStringLiteral("SQL/pipe.SQL");
    // Opening a FIFO for reading normally blocks until someone opens it for writing. If the window
    // opened it like a file, this test would hang instead of failing.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
    // One answer for Save As and one for the Open that follows, both naming the pipe.
    dialogs.fileAnswers = {fifo, fifo};
    dialogs.boxAnswers = {mbYes};
    Trigger("ac_FileSaveAs");
    Trigger("ac_FileOpen");
    // The two messages are taken from the end of the list, because earlier boxes, such as the
    // replace question above, are still in it.
    ASSERT_GE(dialogs.boxes.size(), 2u);
    const QString reason = QStringLiteral("a FIFO (named pipe), not a regular file");
    EXPECT_EQ(dialogs.boxes[dialogs.boxes.size() - 2].text,
              QStringLiteral("Cannot create file \"%1\". %2").arg(fifo, reason));
    EXPECT_EQ(dialogs.boxes.back().text, QStringLiteral("Cannot open file \"%1\". %2").arg(fifo, reason));
    // The name still exists and is still not a regular file, so Save As has not removed the pipe
    // and written a file in its place.
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    EXPECT_EQ(SqlPage(f).memo()->toPlainText(), QStringLiteral("select 2"));
    EXPECT_EQ(f.SQLFileName, QStringLiteral("New.SQL"));

    // A lower-case .sql extension is not an SQL document: nothing loads.
    const QString lower = appFolder() + QStringLiteral("SQL/lower.sql");
    writeFile(lower, "select 3\r\n");
    dialogs.fileAnswers = {lower};
    Trigger("ac_FileOpen");
    EXPECT_EQ(SqlPage(f).memo()->toPlainText(), QStringLiteral("select 2"));

    // From Test Center both filters are offered, the SQL one first, in the SQL folder.
    WindowFrame(f).notebook()->setCurrentWidget(TestPage(f).sheet());
    // An empty name is what the file dialog gives for Cancel. Only the request itself is of
    // interest here, not a file.
    dialogs.fileAnswers = {QString()};
    Trigger("ac_FileOpen");
    EXPECT_EQ(dialogs.fileRequests.back().filters.size(), 2);
    EXPECT_EQ(dialogs.fileRequests.back().folder, f.SQLFolder);
}

TEST_F(MainWindow, ChangeDatabaseAddsEachFolderOnceIgnoringLetterCase)
{
    TMainForm& f = Start();
    const QString other = app.sub(QStringLiteral("OtherDb"));
    // The folder has to exist before it is picked, as the window also makes it the current
    // directory.
    QDir().mkpath(other);
    dialogs.folderAnswers = {other};
    Trigger("ac_DataDatabase");
    EXPECT_EQ(f.DatabasePath, other);
    EXPECT_EQ(WindowFrame(f).databaseCombo()->count(), 2);
    EXPECT_EQ(QDir::currentPath(), other);
    // Cancel in the picker changes nothing.
    dialogs.folderAnswers = {QString()};
    // The empty answer stands for Cancel, and must not be taken as a folder with an empty name.
    Trigger("ac_DataDatabase");
    EXPECT_EQ(f.DatabasePath, other);
    // Back to the first folder through the list.
    WindowFrame(f).databaseCombo()->setCurrentIndex(0);
    // Changing the index only moves the list; the handler called here is what changes the
    // database.
    f.Guarded([&] { f.DatabaseComboChange(); });
    EXPECT_EQ(f.DatabasePath, appFolder() + QStringLiteral("Data/DBISAM"));
    // Going back to a folder that is listed already must not add it again.
    EXPECT_EQ(WindowFrame(f).databaseCombo()->count(), 2);
    // The way through the list has to connect as well, not just show another path.
    EXPECT_TRUE(f.CurrentEngine()->DatabaseComponent()->Connected());
}

TEST_F(MainWindow, QueryScriptFolderOfDBISAM)
{
    TMainForm& f = Start();
    // Scripts on both sides of number 9 are tried, because on the ADS engine the folder changes
    // between 8 and 9. On DBISAM all of these use the common folder.
    for (int n : {1, 8, 9, 20, 25})
        EXPECT_EQ(f.QueryScriptFolder(n), f.ScriptsFolder);
}

} // namespace

namespace {

TEST_F(MainWindow, EngineSwitchGoesToEachEnginesOwnFolder)
{
    TMainForm& f = Start();
    const QString data = appFolder() + QStringLiteral("Data/");
    pickEngine(1);
    EXPECT_EQ(f.CurrentEngine()->Name, QStringLiteral("BDE"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Tarnwick  (BDE/Paradox)"));
    EXPECT_EQ(f.DatabasePath, data + QStringLiteral("Paradox"));
    // Scripts can be run on DBISAM but not on BDE, so this button has to follow the engine in both
    // directions; it is checked again after the way back.
    EXPECT_FALSE(SqlPage(f).scriptRadio()->isEnabled());
    f.RefreshCommands();
    EXPECT_EQ(panel(3), QStringLiteral("Query Unprepared     "));
    // The grid must be moved to the new engine's dataset, or it would go on showing that of the
    // engine left behind.
    EXPECT_EQ(f.GridSource->DataSet(), f.MainDataSet());

    // Another folder on BDE, then DBISAM and back: BDE starts again at its own folder.
    const QString other = app.sub(QStringLiteral("Elsewhere"));
    QDir().mkpath(other);
    dialogs.folderAnswers = {other};
    Trigger("ac_DataDatabase");
    EXPECT_EQ(f.DatabasePath, other);
    pickEngine(0);
    EXPECT_TRUE(SqlPage(f).scriptRadio()->isEnabled());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Tarnwick  (DBISAM V2.05)"));
    pickEngine(1);
    EXPECT_EQ(f.DatabasePath, data + QStringLiteral("Paradox"));

    pickEngine(2);
    EXPECT_EQ(f.CurrentEngine()->Name, QStringLiteral("ADS"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Tarnwick  (Advantage ALS 5.7)"));
    EXPECT_EQ(f.DatabasePath, data + QStringLiteral("Advantage"));
    // On ADS, script 8 comes from the common folder and script 9 from the engine's own subfolder.
    EXPECT_EQ(f.QueryScriptFolder(8), f.ScriptsFolder);
    EXPECT_EQ(f.QueryScriptFolder(9), f.ScriptsFolder + QStringLiteral("Advantage/"));
    f.RefreshCommands();
    EXPECT_EQ(panel(3), QStringLiteral("AdsQuery Unprepared     "));
    pickEngine(0);

    // Every folder used is listed once, whatever the engine; a folder differing only in letter case is the same.
    QStringList listed;
    for (int i = 0; i < WindowFrame(f).databaseCombo()->count(); ++i)
        listed << WindowFrame(f).databaseCombo()->itemText(i);
    // The order is that of first use. Later visits to the Paradox and DBISAM folders have neither
    // moved nor repeated their entries.
    EXPECT_EQ(listed, (QStringList{data + QStringLiteral("DBISAM"), data + QStringLiteral("Paradox"), other,
                                   data + QStringLiteral("Advantage")}));
    // Elsewhere has nine letters, so cutting nine characters off the path leaves its parent
    // folder, to which the same name in capitals is added.
    dialogs.folderAnswers = {other.left(other.size() - 9) + QStringLiteral("ELSEWHERE")};
    // On a file system that tells letter cases apart this is a second, separate folder, so it has
    // to be made before it can be picked.
    QDir().mkpath(dialogs.folderAnswers.front());
    Trigger("ac_DataDatabase");
    EXPECT_EQ(WindowFrame(f).databaseCombo()->count(), 4);
    // The list keeps the spelling it saw first, while DatabasePath, checked next, takes the
    // spelling that was picked.
    EXPECT_EQ(WindowFrame(f).databaseCombo()->currentText(), other);
    EXPECT_EQ(f.DatabasePath,
              dialogs.folderStarts.size() ? other.left(other.size() - 9) + QStringLiteral("ELSEWHERE") : QString());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(MainWindow, CancelAtTheDocumentQuestionKeepsTheEngine)
{
    TMainForm& f = Start();
    // A name of its own makes the document one that is asked about; under the scratch name the
    // switch would go ahead without a question.
    f.SQLFileName = appFolder() + QStringLiteral("SQL/kept.SQL");
    SqlPage(f).memo()->setPlainText(QStringLiteral("select 1"));
    dialogs.boxAnswers = {mbCancel};
    pickEngine(1);
    EXPECT_EQ(f.CurrentEngine()->Name, QStringLiteral("DBISAM"));
    // The list had already moved to the new engine when the question came up, so Cancel has to set
    // it back to index 0.
    EXPECT_EQ(WindowFrame(f).engineCombo()->currentIndex(), 0);
    EXPECT_EQ(SqlPage(f).memo()->toPlainText(), QStringLiteral("select 1"));
    // One question only: the log is unchanged and brings up none, and setting the list back must
    // not start a second switch.
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    // No drops the changes and switches.
    dialogs.boxAnswers = {mbNo};
    pickEngine(1);
    EXPECT_EQ(f.CurrentEngine()->Name, QStringLiteral("BDE"));
    EXPECT_EQ(f.SQLFileName, QStringLiteral("New.SQL"));
}

TEST_F(MainWindow, AFailedConnectLeavesTheSwitchHalfDone)
{
    TMainForm& f = Start();
    // Moves to another engine first, so the DBISAM database is not the one in use when its file is
    // overwritten.
    pickEngine(1);
    QFile junk(appFolder() + QStringLiteral("Data/DBISAM/tarnwick.sqlite3"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // SQLite recognises its files by a fixed header. A file full of the letter x lacks it, which
    // leads to the message about not being a database.
    junk.write(QByteArray(4096, 'x'));
    // Closing writes the buffered bytes to disk, so the connect below finds the damaged file and
    // not an empty one, which SQLite would accept as a new database.
    junk.close();
    dialogs.boxAnswers = {mbOK};
    pickEngine(0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].type, TMsgType::Error);
    EXPECT_EQ(dialogs.boxes[0].caption, QStringLiteral("Tarnwick"));
    EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral("not a database")));
    // The engine, its index and its folder are already the new ones, while the title lacks the
    // engine's part and the state text is empty, because these come after the connect.
    EXPECT_EQ(f.CurrentEngine()->Name, QStringLiteral("DBISAM"));
    EXPECT_EQ(f.EngineIndex, 0);
    EXPECT_EQ(f.DatabasePath, appFolder() + QStringLiteral("Data/DBISAM"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Tarnwick"));
    EXPECT_TRUE(f.Statement().QueryStateText.isEmpty());
}

TEST_F(MainWindow, AFailedChangeDatabaseGoesBackToTheFolderInUse)
{
    // A damaged database file in a folder of each embedded engine: the folder fails to open, the window
    // goes back to the folder in use, keeps the broken one out of the list, and runs statements there.
    struct Case {
        int engine;
        const char* file;
    };
    TMainForm& f = Start();
    // Starts with engine 1 because the window opens on engine 0, so both rounds make a real
    // switch.
    for (const Case& c : {Case{1, "tarnwick.fdb"}, Case{0, "tarnwick.sqlite3"}}) {
        SCOPED_TRACE(c.file);
        pickEngine(c.engine);
        // The boxes are counted afresh in each round: one after the folder picker, two after the
        // list.
        dialogs.boxes.clear();
        const QString inUse = f.DatabasePath;
        // A folder other than the engine's own, so going back to the folder in use can be told
        // apart from going back to the default.
        const QString kept = app.sub(QStringLiteral("Kept%1").arg(c.engine));
        QDir().mkpath(kept);
        dialogs.folderAnswers = {kept};
        Trigger("ac_DataDatabase");
        // The rest of the round has no meaning unless the good folder is really in use, so a
        // failure ends the test here.
        ASSERT_EQ(f.DatabasePath, kept);
        const QString broken = app.sub(QStringLiteral("Broken%1").arg(c.engine));
        QDir().mkpath(broken);
        writeFile(broken + QLatin1Char('/') + QLatin1String(c.file), QByteArray(8192, 'x'));
        dialogs.folderAnswers = {broken};
        dialogs.boxAnswers = {mbOK};
        Trigger("ac_DataDatabase");
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].type, TMsgType::Error);
        EXPECT_EQ(f.DatabasePath, kept);
        EXPECT_EQ(WindowFrame(f).databaseCombo()->currentText(), kept);
        // The process directory has to go back together with the path and the list, or relative
        // names would lead into the broken folder.
        EXPECT_EQ(QDir::currentPath(), kept);
        QStringList listed;
        for (int i = 0; i < WindowFrame(f).databaseCombo()->count(); ++i)
            listed << WindowFrame(f).databaseCombo()->itemText(i);
        EXPECT_FALSE(listed.contains(broken)) << listed.join(u',').toStdString();
        EXPECT_TRUE(listed.contains(inUse));
        // The list's own way to the broken folder, once listed, goes back too.
        WindowFrame(f).databaseCombo()->addItem(broken);
        // addItem puts the folder at the end, so the last index is the broken one.
        WindowFrame(f).databaseCombo()->setCurrentIndex(WindowFrame(f).databaseCombo()->count() - 1);
        dialogs.boxAnswers = {mbOK};
        f.Guarded([&] { f.DatabaseComboChange(); });
        EXPECT_EQ(dialogs.boxes.size(), 2u);
        EXPECT_EQ(f.DatabasePath, kept);
        EXPECT_EQ(WindowFrame(f).databaseCombo()->currentText(), kept);
        // Later runs work on the folder in use.
        SqlPage(f).memo()->setPlainText(QStringLiteral("CREATE TABLE KeptProbe (ID INTEGER)"));
        f.RefreshCommands();
        RunJob("ac_DataRunSQL");
        EXPECT_FALSE(f.JobFailed);
        // Still two boxes, so the run brought no error of its own.
        EXPECT_EQ(dialogs.boxes.size(), 2u);
        // Asks the engine for the table, which shows that the statement went to a working
        // connection and not merely that the job ended.
        EXPECT_TRUE(f.TableExists(QStringLiteral("KeptProbe")));
        SqlPage(f).memo()->clear(); // typed text would be asked for at the next switch
    }
}

TEST_F(MainWindow, ARefusedEngineSwitchShowsTheEngineInUseAgain)
{
    TMainForm& f = Start();
    const QStringList titles = {QStringLiteral("Tarnwick  (DBISAM V2.05)"), QStringLiteral("Tarnwick  (BDE/Paradox)"),
                                QStringLiteral("Tarnwick  (Advantage ALS 5.7)")};
    for (int engine : {0, 1, 2}) {
        SCOPED_TRACE(engine);
        // In the first round this picks the engine already in use and does nothing; the later
        // rounds are real switches.
        pickEngine(engine);
        ASSERT_EQ(f.EngineIndex, engine);
        const QString folder = f.DatabasePath;
        // A job runs: picking any other engine is refused, and the list goes back to the one in use.
        SqlPage(f).memo()->setPlainText(QStringLiteral("CREATE TABLE EngineProbe (ID INTEGER)"));
        f.RefreshCommands();
        // Only starts the job and does not wait for it, unlike RunJob, so that the picks below
        // come while the window is busy.
        Action(f, "ac_DataRunSQL")->trigger();
        ASSERT_TRUE(f.Busy);
        // The engine in use is among those picked. For it nothing has to be undone, and the same
        // check holds.
        for (int other = 0; other < 3; ++other) {
            pickEngine(other);
            EXPECT_EQ(WindowFrame(f).engineCombo()->currentIndex(), engine) << other;
        }
        // The checks after this make sure that a refused switch is not carried out late, once the
        // job is over.
        WaitForJob();
        EXPECT_EQ(WindowFrame(f).engineCombo()->currentIndex(), engine);
        EXPECT_EQ(f.EngineIndex, engine);
        EXPECT_EQ(f.windowTitle(), titles[engine]);
        EXPECT_EQ(f.DatabasePath, folder);
        EXPECT_FALSE(f.JobFailed);
        SqlPage(f).memo()->clear(); // typed text would be asked for at the next switch
    }
}

TEST_F(MainWindow, LetsGoOfTheApplicationBeforeItsControlsAreDeleted)
{
    TMainForm& f = Start();
    f.activateWindow();
    SqlPage(f).memo()->setFocus();
    // Activation and focus arrive as events, so they have to be processed before the focus can be
    // checked.
    Pump();
    ASSERT_EQ(QApplication::focusWidget(), SqlPage(f).memo());
    // The focus leaves SQLMemo while QWidget's destructor deletes it, after the window's own destructor has
    // run: by then the application's focus signal must no longer lead into the window.
    QObject* gone = &f;
    bool focusLeft = false, stillConnected = false;
    QObject probe;
    // Reacts only when the focus goes from a widget to none, as happens when the focused memo is
    // deleted.
    QObject::connect(qApp, &QApplication::focusChanged, &probe, [&](QWidget* old, QWidget* now) {
        if (!old || now)
            return;
        focusLeft = true;
        // disconnect returns true only if it found a connection to remove, so it serves as the
        // question whether the application still leads into the window. The pointer to the QObject
        // part was taken while the window was whole.
        stillConnected |= QObject::disconnect(qApp, nullptr, gone, nullptr);
    });
    // Deletes the window while its memo has the focus. The reference f must not be used from here
    // on.
    form.reset();
    // Without this check the test would pass even if the focus had never left the memo and the
    // question had not been put.
    EXPECT_TRUE(focusLeft);
    EXPECT_FALSE(stillConnected);
}

// Counts the events the window's thread delivers.
class EventCounter : public QObject {
public:
    // A filter on the application object sees events for all objects of its thread, not just those
    // of one widget.
    EventCounter() { qApp->installEventFilter(this); }
    ~EventCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent*) override
    {
        ++count;
        // False lets the event go on to its receiver, so counting does not change what the window
        // does.
        return false;
    }
    int count = 0;
};

TEST_F(MainWindow, AWindowGoingWhileAJobRunsWaitsWithoutSpinning)
{
    TMainForm& f = Start();
    // A statement that keeps the engine busy for a while and gives the window nothing to do meanwhile.
    SqlPage(f).memo()->setPlainText(
        QStringLiteral("SELECT count(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT "
                       "x + 1 FROM c WHERE x < 3000000) SELECT x FROM c)"));
    f.RefreshCommands();
    // Triggering a disabled action does nothing, and there would be no job to wait for.
    ASSERT_TRUE(Action(f, "ac_DataRunSQL")->isEnabled());
    Action(f, "ac_DataRunSQL")->trigger();
    ASSERT_TRUE(f.Busy);
    // Every turn of the window's thread is counted against the events it delivered: a wait turns once for
    // an event or a few, a spin turns many times for none.
    QObject counting;
    int turns = 0;
    bool completed = false;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    // awake and aboutToBlock come from the event dispatcher after and before it may wait, so an
    // ordinary wait counts as about two turns. That is where the factor 2 in the limit below comes
    // from.
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &counting, [&] { ++turns; });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &counting, [&] { ++turns; });
    QObject::connect(&f, &TMainForm::JobCompleted, &counting, [&] { completed = true; });
    EventCounter events;
    // Destroys the window in the middle of the job. The destructor has to wait for the job's end,
    // and the completion signal must still arrive, or completed stays false.
    form.reset();
    EXPECT_TRUE(completed);
    // The fixed 20 leaves room for turns that deliver nothing: with 5 events up to 30 turns pass,
    // while a loop that polls for the whole length of the statement would go far beyond that.
    EXPECT_LE(turns, 2 * events.count + 20) << events.count << " events";
}

TEST(Caption, IsExactlyTheOneTheWindowSets)
{
    // The platform appends a display name of the application's own to every window caption ("Tarnwick  (...)
    // — Tarnwick"); without one, the display name is only the application's name and nothing is appended.
    EnsureApplication();
    const QString name = QCoreApplication::applicationName();
    EXPECT_EQ(name, QStringLiteral("Tarnwick"));
    // A display name set on its own would not follow this change. If reading it back gives the new
    // application name, none has been set.
    QCoreApplication::setApplicationName(QStringLiteral("Probe"));
    const QString display = QGuiApplication::applicationDisplayName();
    // The name is put back before the comparison, so other tests in the same process find it
    // unchanged whatever the result.
    QCoreApplication::setApplicationName(name);
    EXPECT_EQ(display, QStringLiteral("Probe"));
}

} // namespace
