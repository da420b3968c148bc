// The SQL Center on the real window: statement classification and range parameters, the run path with its
// log and status texts, scripts, the query picker and the ReadMe viewer.
#include "db/DataSet.h"
#include "engines/EngineBackEnd.h"
#include "rtl/Format.h"
#include "rtl/Timer.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QTreeWidget>

namespace {

// The tests in this fixture call Start() first, because type() and lastLogLine() dereference form.
// Pages are reached by wrappers such as SqlPage(*form), built afresh at each use, so no test keeps
// its own copy of a page's state.
class SQLCenter : public WindowFixture {
protected:
    // The recursive query counts from 1 up to rows, so the IDs run without gaps: makeTable1(3)
    // gives 1, 2, 3 with the names n1, n2, n3. The count starts with a fixed row, so rows below 1
    // would still insert ID 1.
    void makeTable1(int rows)
    {
        exec(QStringLiteral("CREATE TABLE Table1 (ID INTEGER PRIMARY KEY, Name VARCHAR(20))"));
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "INSERT INTO Table1 (ID, Name) SELECT i, 'n' || i FROM n")
                 .arg(rows));
    }
    // Goes through the editor, so the window itself picks up the change and classifies the text,
    // whereas a direct LoadStatement() bypasses the editor. Tests read Statement() right after
    // this call, so the classification has to finish before setPlainText() returns.
    void type(const QString& text) { SqlPage(*form).memo()->setPlainText(text); }
    // An empty log still splits into one empty string, so last() has an element to return. The
    // run's summary has to be the final line without a trailing newline, or this would return an
    // empty text.
    QString lastLogLine() { return LogPage(*form).memo()->toPlainText().split(u'\n').last(); }
};

// The first word has to be complete and end at white space or at the end of the text. A line break
// after select is accepted, but "SELECT*" and "SELECTED" are not, and letter case and leading
// blanks make no difference.
TEST_F(SQLCenter, ClassifiesByTheFirstWord)
{
    TMainForm& f = Start();
    struct Case {
        const char* text;
        const char* kind;
    } cases[] = {
        {"select * from t", "Select"},
        {"  SeLeCt * from t", "Select"},
        {"select\n* from t", "Select"},
        {"SELECT", "Select"},
        {"SELECT* FROM t", "Unknown"},
        {"SELECTED", "Unknown"},
        {"(SELECT 1)", "Unknown"},
        {"DROP TABLE t", "Drop"},
        {"DROPTABLE", "Unknown"},
        {"ALTER TABLE t", "Alter"},
        {"CREATE INDEX i", "Create"},
        {"EXECUTE x", "Unknown"},
        {"/* note */ select 1", "Unknown"},
        {"insert into t values (1)", "Insert"},
        {"update t set a = 1", "Update"},
        {"delete from t", "Delete"},
        {"", "Unknown"},
    };
    for (const Case& c : cases) {
        f.LoadStatement(QLatin1String(c.text));
        EXPECT_EQ(f.Statement().StatementKind, QLatin1String(c.kind)) << c.text;
        EXPECT_EQ(f.Statement().SQLRunnable, f.Statement().StatementKind != QLatin1String("Unknown")) << c.text;
    }
    // The last case loads the empty text, so no SQL from an earlier case may be left in the data
    // set.
    EXPECT_TRUE(f.MainDataSet()->SQLText().isEmpty());
    // Script mode turns every runnable kind but SELECT into a script; a SELECT switches back to SQL mode.
    SqlPage(f).scriptRadio()->setChecked(true);
    // The script radio is set before the load, because the mode at the time of loading decides
    // whether the kind becomes Script.
    f.LoadStatement(QStringLiteral("UPDATE t SET a = 1"));
    EXPECT_EQ(f.Statement().StatementKind, QStringLiteral("Script"));
    f.LoadStatement(QStringLiteral("select 1"));
    EXPECT_EQ(f.Statement().StatementKind, QStringLiteral("Select"));
    EXPECT_TRUE(SqlPage(f).sqlRadio()->isChecked());
    // Choosing Script while the statement is a SELECT selects SQL again at once.
    SqlPage(f).scriptRadio()->setChecked(true);
    EXPECT_TRUE(SqlPage(f).sqlRadio()->isChecked());
}

TEST_F(SQLCenter, TheEditorClassifiesTheTextAfterItsFirstComment)
{
    TMainForm& f = Start();
    type(QStringLiteral("/* about */ select 1 /* two */"));
    EXPECT_EQ(f.Statement().StatementKind, QStringLiteral("Select"));
    // Only the first comment is cut, together with the blank after it. The second one stays, and
    // the stored text ends in a CR LF that was not typed.
    EXPECT_EQ(f.Statement().StatementText, QStringLiteral("select 1 /* two */\r\n"));
    // The word update stands inside the open comment and must not be taken for a statement, so the
    // Select from the step before is still loaded.
    type(QStringLiteral("/* still typing update t"));
    EXPECT_EQ(f.Statement().StatementKind, QStringLiteral("Select")); // an unfinished comment changes nothing
    type(QStringLiteral("/* done */ update t set a = 1"));
    EXPECT_EQ(f.Statement().StatementKind, QStringLiteral("Update"));
    bool complete = false;
    // The closing mark stands before the opening one here, so there is no comment to cut and the
    // text comes back whole. The flag starts as false, so the check below shows that the call set
    // it to true.
    EXPECT_EQ(TMainForm::StripFirstComment(QStringLiteral("a*/b/*c"), complete), QStringLiteral("a*/b/*c"));
    EXPECT_TRUE(complete);
}

// Loading a ranged SELECT counts the rows of Table1 and picks a window from that count. The test
// goes from a missing table to a large one, then to exactly 100 rows and to none, since each of
// these takes a different limit.
TEST_F(SQLCenter, RangeParametersAreAWindowOfAHundredInsideTable1)
{
    TMainForm& f = Start();
    const QString ranged = QStringLiteral("select * from Table1 where ID >= :P_START and ID < :P_STOP");
    // No Table1: the count's error reaches the caller, the statement stays loaded and runnable.
    EXPECT_ANY_THROW(f.LoadStatement(ranged));
    EXPECT_TRUE(f.Statement().SQLRunnable);
    EXPECT_EQ(f.Statement().StatementKind, QStringLiteral("Select"));

    makeTable1(5000);
    // The start may differ from load to load, so its bounds are checked over several loads. With
    // 5000 rows it stays below 5000 - 100 = 4900, so the highest stop is 4899 + 100 = 4999, still
    // inside the table.
    for (int i = 0; i < 20; ++i) {
        f.LoadStatement(ranged);
        EXPECT_GE(f.Statement().PStart, 0);
        EXPECT_LE(f.Statement().PStart, 4899);
        EXPECT_EQ(f.Statement().PStop, f.Statement().PStart + 100);
    }
    // The info texts are rewritten at each ranged load, so they have to match the values of the
    // last pass through the loop.
    EXPECT_EQ(f.Statement().InfoText1, QStringLiteral("P_START = %1").arg(f.Statement().PStart));
    EXPECT_EQ(f.Statement().InfoText2, QStringLiteral("P_STOP = %1").arg(f.Statement().PStop));
    EXPECT_EQ(f.Statement().InfoWidth1, 125);

    // One parameter: only the first is set and only the first text changes.
    f.LoadStatement(QStringLiteral("select * from Table1 where ID >= :P_START"));
    // The loop left PStop at PStart + 100, so a zero shows that the load resets it instead of
    // keeping the old value.
    EXPECT_EQ(f.Statement().PStop, 0);
    EXPECT_EQ(f.MainDataSet()->Params.Count(), 1);
    // Not ranged: lower-case name, or not a SELECT.
    f.Statement().InfoText1.clear();
    // InfoText1 was cleared just before, so a load that still treated either statement as ranged
    // would show by filling it again. The names are compared with their letter case, although SQL
    // itself would not care.
    f.LoadStatement(QStringLiteral("select * from Table1 where ID >= :p_start"));
    f.LoadStatement(QStringLiteral("update Table1 set Name = 'x' where ID >= :P_START"));
    EXPECT_TRUE(f.Statement().InfoText1.isEmpty());

    // IDs 1 to 100 remain, which is exactly one window: there is no room to move it, so it has to
    // start at 0 and stop at 100.
    exec(QStringLiteral("DELETE FROM Table1 WHERE ID > 100"));
    f.LoadStatement(ranged);
    EXPECT_EQ(f.Statement().PStart, 0);
    EXPECT_EQ(f.Statement().PStop, 100);
    // With no rows the window is empty, 0 to 0, and not 0 to 100.
    exec(QStringLiteral("DELETE FROM Table1"));
    f.LoadStatement(ranged);
    EXPECT_EQ(f.Statement().PStart, 0);
    EXPECT_EQ(f.Statement().PStop, 0);
}

// Uses plain TEST because FormatElapsed() is static and FormatFloat() is a free function, so no
// window has to be started.
TEST(Formatting, ElapsedTimesAndNumbers)
{
    // The cases sit on both sides of each change of unit. Up to 9999 ms the value is shown as it
    // is. From 10000 ms it is rounded to seconds, so 10500 gives 10.5 and then 11. From 10000000
    // ms it is rounded to minutes: 10000000 / 60000 = 166.67, shown as 167.
    struct Elapsed {
        uint32_t ms;
        const char* text;
    } elapsed[] = {{0, "0 ms"},       {9999, "9999 ms"},      {10000, "10 sec"},
                   {10500, "11 sec"}, {9999999, "10000 sec"}, {10000000, "167 min"}};
    for (const Elapsed& e : elapsed)
        EXPECT_EQ(TMainForm::FormatElapsed(e.ms), QLatin1String(e.text)) << e.ms;
    // The comma in a pattern asks for thousands separators, and the zeros after the point fix the
    // number of decimals. Halves round up here: 2.5 gives 3, where rounding to the even neighbour
    // would give 2.
    struct Number {
        const char* pattern;
        double value;
        const char* text;
    } numbers[] = {{"#,#0.000", 0.047, "0.047"},   {"#,#0.000", 1234.5, "1,234.500"},
                   {"#0.000", 1234.5, "1234.500"}, {"0", 2.5, "3"},
                   {"#,0", 12345.4, "12,345"},     {"#,#0.000", 0.0005, "0.001"}};
    for (const Number& n : numbers)
        EXPECT_EQ(FormatFloat(QLatin1String(n.pattern), n.value), QLatin1String(n.text)) << n.pattern;
}

// Follows one SELECT from the typed text through the run job to its log block, the status texts,
// the prepared state and the visible grid, and then undoes the open result through RequestLive.
TEST_F(SQLCenter, RunsASelectAndShowsItsResult)
{
    TMainForm& f = Start();
    makeTable1(250);
    type(QStringLiteral("select * from Table1"));
    ASSERT_TRUE(Action(f, "ac_DataRunSQL")->isEnabled() || f.Statement().SQLRunnable);
    RunJob("ac_DataRunSQL");
    const QStringList log = LogPage(f).memo()->toPlainText().split(u'\n');
    // An assertion that stops the test, because the lines below index up to log[4]. The log was
    // empty before the run, so the block's heading is its first line; the next test covers a log
    // that already has text.
    ASSERT_EQ(log.size(), 5);
    EXPECT_EQ(log[0], QStringLiteral("[ Query ]"));
    EXPECT_EQ(log[1], QString());
    EXPECT_EQ(log[2], QStringLiteral("select * from Table1"));
    EXPECT_EQ(log[3], QString());
    EXPECT_TRUE(log[4].contains(QStringLiteral(": DBISAMQuery.Open returned 250 records in "))) << log[4].toStdString();
    EXPECT_TRUE(log[4].endsWith(QStringLiteral(" sec.")));
    EXPECT_TRUE(f.Statement().InfoText1.startsWith(QStringLiteral("Execution time: ")));
    EXPECT_EQ(f.Statement().InfoText2, QStringLiteral("Records: 250"));
    EXPECT_TRUE(f.Statement().SQLPrepared);
    EXPECT_EQ(f.Statement().QueryStateText, QStringLiteral("DBISAMQuery Prepared"));
    EXPECT_TRUE(SqlPage(f).grid()->isVisible());
    EXPECT_TRUE(f.DatasetEditable);
    EXPECT_FALSE(SqlPage(f).memo()->isReadOnly());
    // The log's stamp leaves out the seconds, so this checks that the run did not leave a shorter
    // time format behind: LongTimeFormat() has to equal the format the form saved.
    EXPECT_EQ(LongTimeFormat(), f.SavedTimeFormat);
    // The time stamp shows hours and minutes only.
    EXPECT_TRUE(log[4].contains(QRegularExpression(QStringLiteral(" \\d\\d:\\d\\d: DBISAMQuery"))));

    // Toggling RequestLive closes the result and unprepares.
    Trigger("ac_DataRequestLive");
    EXPECT_FALSE(Action(f, "ac_DataRequestLive")->isChecked());
    EXPECT_FALSE(f.MainDataSet()->Active());
    EXPECT_FALSE(SqlPage(f).grid()->isVisible());
    EXPECT_EQ(f.Statement().QueryStateText, QStringLiteral("DBISAMQuery Unprepared"));
    // The action's check mark and the data set's property are separate states, and the toggle has
    // to change both.
    EXPECT_FALSE(f.MainDataSet()->RequestLive);
}

// Statements without a result set take the ExecSQL path, which reports processed records instead
// of returned ones and leaves the grid hidden.
TEST_F(SQLCenter, ExecutesOtherStatementsWithTheirCounts)
{
    TMainForm& f = Start();
    // Text already in the log shows that a run appends its block after one blank line and does not
    // replace what was there.
    LogPage(f).memo()->setPlainText(QStringLiteral("earlier"));
    type(QStringLiteral("CREATE TABLE T (A INTEGER)"));
    RunJob("ac_DataRunSQL");
    EXPECT_TRUE(lastLogLine().contains(QStringLiteral(": DBISAMQuery.ExecSQL executed in ")));
    EXPECT_TRUE(lastLogLine().endsWith(QStringLiteral(" sec - 0 records processed.")));
    // A count of zero is written to the log line but not to the status text, which stays empty
    // here and reads "Records: 12" after the update below.
    EXPECT_TRUE(f.Statement().InfoText2.isEmpty());
    EXPECT_TRUE(LogPage(f).memo()->toPlainText().startsWith(QStringLiteral("earlier\n\n[ Query ]")));
    // The recursion stops at 12, so T holds 12 rows and the update without a WHERE clause has to
    // report 12.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12) "
                        "INSERT INTO T SELECT i FROM n"));
    type(QStringLiteral("UPDATE T SET A = A + 1"));
    RunJob("ac_DataRunSQL");
    EXPECT_TRUE(lastLogLine().endsWith(QStringLiteral(" - 12 records processed.")));
    EXPECT_EQ(f.Statement().InfoText2, QStringLiteral("Records: 12"));
    EXPECT_FALSE(SqlPage(f).grid()->isVisible());
}

// After an error the window has to be usable again: the hint is cleared, Busy is off and the
// editor accepts typing, while JobFailed keeps the outcome for the caller.
TEST_F(SQLCenter, AFailingRunLogsTheInterruptionAndShowsTheErrorOnce)
{
    TMainForm& f = Start();
    type(QStringLiteral("select * from NoSuchTable"));
    // The answer is queued before the run because the box opens and is answered inside RunJob().
    dialogs.boxAnswers = {mbOK};
    RunJob("ac_DataRunSQL");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].type, TMsgType::Error);
    EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral("NoSuchTable")));
    EXPECT_TRUE(lastLogLine().endsWith(QStringLiteral(": The query was interrupted by an execution error.")));
    EXPECT_FALSE(f.Statement().SQLPrepared);
    EXPECT_TRUE(f.JobFailed);
    EXPECT_TRUE(f.Statement().InfoText1.isEmpty());
    EXPECT_TRUE(f.HintText.isEmpty());
    EXPECT_FALSE(f.Busy);
    EXPECT_FALSE(SqlPage(f).memo()->isReadOnly());
}

// The same three-statement script runs twice, first going on after the error and then aborting at
// it, so both answers are checked against one table.
TEST_F(SQLCenter, ScriptErrorsAskWhetherToGoOn)
{
    TMainForm& f = Start();
    exec(QStringLiteral("CREATE TABLE T (A INTEGER)"));
    SqlPage(f).scriptRadio()->setChecked(true);
    // The failing statement stands in the middle, so the number of records tells whether the
    // statement after it was reached.
    type(QStringLiteral("INSERT INTO T VALUES (1);\nINSERT INTO Missing VALUES (2);\nINSERT INTO T VALUES (3);"));
    EXPECT_EQ(f.Statement().StatementKind, QStringLiteral("Script"));
    for (int answer : {mbNo, mbYes}) {
        dialogs.boxAnswers = {answer};
        RunJob("ac_DataRunSQL");
        ASSERT_FALSE(dialogs.boxes.empty());
        EXPECT_TRUE(dialogs.boxes.back().text.startsWith(
            QStringLiteral("The script was interrupted by the following error: \r\n\r\n")));
        EXPECT_TRUE(dialogs.boxes.back().text.endsWith(QStringLiteral("\r\n\r\nWould you like to abort the script?")));
        // The question asks about aborting, so mbNo means go on: statements 1 and 3 insert 2
        // records. With mbYes only statement 1 has run, which gives 1.
        const QString expected = QStringLiteral(" - %1 records processed.").arg(answer == mbNo ? 2 : 1);
        EXPECT_TRUE(lastLogLine().contains(QStringLiteral("DBISAMQuery.ExecSQLScript executed in ")));
        EXPECT_TRUE(lastLogLine().endsWith(expected)) << lastLogLine().toStdString();
    }
    // The first round left 2 rows and the second 1. A total of 3 shows that aborting keeps the
    // rows inserted before the error.
    EXPECT_EQ(f.TableRecordCount(QStringLiteral("T")), 3);
    EXPECT_FALSE(f.Statement().SQLPrepared);
}

TEST_F(SQLCenter, AScriptsTimeLeavesOutTheQuestionAndIsShownWhole)
{
    TMainForm& f = Start();
    // The window is made small and shown so that the panel widths measured at the end come from a
    // real and rather tight layout.
    f.resize(650, 450);
    f.show();
    exec(QStringLiteral("CREATE TABLE T (A INTEGER)"));
    SqlPage(f).scriptRadio()->setChecked(true);
    type(QStringLiteral("INSERT INTO T VALUES (1);\nINSERT INTO Missing VALUES (2);\nINSERT INTO T VALUES (3);"));
    // The question stays open for a while (the user reads it); its time is not the engine's.
    constexpr uint32_t kOpenMs = 300;
    // The callback runs while the question is open and holds it there. It waits on TickCount(),
    // the clock that also measures the whole run below, so that both times can be compared.
    dialogs.whileAsking = [](const AskedBox&) {
        const uint32_t t0 = TickCount();
        while (TickCount() - t0 < kOpenMs)
            QThread::msleep(5);
    };
    dialogs.boxAnswers = {mbNo};
    const uint32_t t0 = TickCount();
    RunJob("ac_DataRunSQL");
    const uint32_t run = TickCount() - t0;
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    // The measured run contains the engine's time and the 300 ms of waiting. If run is 320,
    // ExecTime may be at most 20; counting the question as well would push the sum past run.
    EXPECT_LE(uint32_t(f.Statement().ExecTime) + kOpenMs, run) << f.Statement().ExecTime;
    EXPECT_EQ(f.Statement().InfoText1,
              QStringLiteral("Execution time: %1").arg(TMainForm::FormatElapsed(uint32_t(f.Statement().ExecTime))));
    EXPECT_TRUE(f.Statement().InfoText2.contains(QStringLiteral("Records: 2")));

    // The time panel shows its whole text, also the longest time in milliseconds.
    f.Statement().InfoText1 = QStringLiteral("Execution time: 9999 ms");
    // Text and width are set by hand, since no run can be relied on to last 9999 ms. The bar has
    // to be refreshed and the events pumped before measuring, or the labels would still have their
    // old text and size.
    f.Statement().InfoWidth1 = 150;
    f.RefreshStatusBar();
    Pump();
    for (QLabel* panel : {WindowFrame(f).statusPanel(1), WindowFrame(f).statusPanel(2)}) {
        SCOPED_TRACE(panel->text().toStdString());
        // The room for text is the contents rectangle less the label's margin on both sides. It
        // must be at least as wide as the text in the label's own font, or the end would be cut
        // off.
        EXPECT_GE(panel->contentsRect().width() - 2 * panel->margin(),
                  panel->fontMetrics().horizontalAdvance(panel->text()));
    }
    // The picture is saved only when this variable names a folder; otherwise the test writes no
    // image.
    const QString grabs = qEnvironmentVariable("TARNWICK_TEST_GRABS");
    if (!grabs.isEmpty())
        f.grab().save(grabs + QStringLiteral("/script-time.png"));
}

// In SQL mode a text of several statements must not lose the rest silently: the first status panel
// says what happened. One pass per engine index covers the engine that runs the first statement
// and the two that refuse the text.
TEST_F(SQLCenter, SQLModeSaysWhenItRunsOneStatementOfSeveral)
{
    TMainForm& f = Start();
    const QString three = QStringLiteral("CREATE TABLE S1 (X INTEGER);\nCREATE TABLE S2 (X INTEGER);\n"
                                         "CREATE TABLE S3 (X INTEGER)");
    struct Case {
        int engine;
        bool runsFirst; // the engine runs the first statement; the others refuse the text
        const char* note;
    } cases[] = {
        {0, true, " Only the first statement ran: Script runs them all."},
        {1, false, " Only one statement can run: this engine runs one statement at a time."},
        {2, false, " Only one statement can run: this engine runs one statement at a time."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        // Setting the index in code does not emit activated(), the signal of a user's choice, so
        // the switch handler is called explicitly. The assertion on EngineIndex then stops the
        // test if the switch did not happen, as all later checks depend on it.
        WindowFrame(f).engineCombo()->setCurrentIndex(c.engine);
        f.Guarded([&] { f.DBEngineComboChange(); });
        ASSERT_EQ(f.EngineIndex, c.engine);
        // The number of boxes is checked for each engine, so those of the pass before have to go
        // first.
        dialogs.boxes.clear();
        type(three);
        if (!c.runsFirst)
            dialogs.boxAnswers = {mbOK};
        RunJob("ac_DataRunSQL");
        EXPECT_EQ(f.JobFailed, !c.runsFirst);
        EXPECT_EQ(dialogs.boxes.size(), c.runsFirst ? 0u : 1u);
        // The panel is read after RefreshCommands(), which brings the status texts up to date
        // after the run.
        f.RefreshCommands();
        EXPECT_EQ(WindowFrame(f).statusPanel(0)->text(), QLatin1String(c.note));
        EXPECT_EQ(f.TableExists(QStringLiteral("S1")), c.runsFirst);
        // Holds for all three engines: the first one stops after S1, and the others run nothing.
        EXPECT_FALSE(f.TableExists(QStringLiteral("S2")));
        // One statement, with semicolons in a text and a comment, says nothing more.
        type(QStringLiteral("CREATE TABLE S4 (X VARCHAR(5) DEFAULT 'a;b') -- made; once"));
        RunJob("ac_DataRunSQL");
        EXPECT_FALSE(f.JobFailed);
        f.RefreshCommands();
        // Both notes contain the word "statement", so this one search rules out either of them.
        EXPECT_FALSE(WindowFrame(f).statusPanel(0)->text().contains(QStringLiteral("statement")));
        EXPECT_TRUE(f.TableExists(QStringLiteral("S4")));
        SqlPage(f).memo()->clear(); // typed text would be asked for at the next switch
    }
    // A trailing semicolon is one statement too; in Script mode all of them run.
    WindowFrame(f).engineCombo()->setCurrentIndex(0);
    f.Guarded([&] { f.DBEngineComboChange(); });
    type(QStringLiteral("CREATE TABLE S5 (X INTEGER);  "));
    RunJob("ac_DataRunSQL");
    f.RefreshCommands();
    EXPECT_FALSE(WindowFrame(f).statusPanel(0)->text().contains(QStringLiteral("statement")));
    SqlPage(f).scriptRadio()->setChecked(true);
    type(QStringLiteral("CREATE TABLE S6 (X INTEGER);\nCREATE TABLE S7 (X INTEGER)"));
    RunJob("ac_DataRunSQL");
    f.RefreshCommands();
    EXPECT_FALSE(WindowFrame(f).statusPanel(0)->text().contains(QStringLiteral("statement")));
    // S7 comes from the second statement, so its presence shows that Script mode went past the
    // first.
    EXPECT_TRUE(f.TableExists(QStringLiteral("S7")));
}

// The picker, the editor and QueryIndex have to agree: choosing an item fills the editor, emptying
// the editor resets the other two, and a failed load resets all three.
TEST_F(SQLCenter, QueryPickerLoadsTheBenchmarkQueries)
{
    TMainForm& f = Start();
    Choose(SqlPage(f).queryCombo(), 6);
    EXPECT_EQ(f.QueryIndex, 6);
    EXPECT_TRUE(SqlPage(f).memo()->toPlainText().startsWith(QStringLiteral("SELECT"), Qt::CaseInsensitive));
    // A picked query is treated as a new, unsaved text: it gets the default file name and counts
    // as modified.
    EXPECT_EQ(f.SQLFileName, QStringLiteral("New.SQL"));
    EXPECT_TRUE(f.SQLModified);
    EXPECT_EQ(f.Statement().StatementKind, QStringLiteral("Select"));
    // The same item again loads nothing.
    SqlPage(f).memo()->appendPlainText(QStringLiteral(" "));
    // The appended blank marks the text as edited. Loading the file again would remove it, so an
    // unchanged text shows that choosing the current item was ignored.
    const QString edited = SqlPage(f).memo()->toPlainText();
    Choose(SqlPage(f).queryCombo(), SqlPage(f).queryCombo()->currentIndex());
    EXPECT_EQ(SqlPage(f).memo()->toPlainText(), edited);
    // Emptying the editor clears the picker.
    SqlPage(f).memo()->clear();
    EXPECT_EQ(SqlPage(f).queryCombo()->currentIndex(), -1);
    EXPECT_EQ(f.QueryIndex, -1);
    // A missing file: an error box and a reset SQL Center.
    QFile::remove(f.ScriptsFolder + QStringLiteral("Query3.SQL"));
    dialogs.boxAnswers = {mbOK};
    // Items count from 0 while the files count from 1, so item 2 belongs to the removed
    // Query3.SQL. Removing it after Start() still has an effect, so the file is read when the item
    // is chosen.
    Choose(SqlPage(f).queryCombo(), 2);
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.QueryIndex, -1);
    EXPECT_TRUE(SqlPage(f).memo()->toPlainText().isEmpty());
}

// One action both opens and closes the viewer. The test starts on the log page, because the page
// being left decides which topic is shown, although the viewer itself is on the SQL page.
TEST_F(SQLCenter, ReadMeOpensAtThePagesTopic)
{
    TMainForm& f = Start();
    WindowFrame(f).notebook()->setCurrentWidget(LogPage(f).sheet());
    Trigger("ac_HelpReadMe");
    EXPECT_EQ(WindowFrame(f).notebook()->currentWidget(), SqlPage(f).sheet());
    EXPECT_TRUE(SqlPage(f).helpPanel()->isVisible());
    EXPECT_TRUE(Action(f, "ac_HelpReadMe")->isChecked());
    // The shortcut is taken off the action while the viewer is open, and F1 has to come back once
    // it is closed, as the last check shows.
    EXPECT_TRUE(Action(f, "ac_HelpReadMe")->shortcut().isEmpty());
    EXPECT_EQ(Action(f, "ac_HelpReadMe")->property("Hint").toString(),
              QStringLiteral("Close ReadMe|Click to close ReadMe"));
    QFile readMe7(f.DocsFolder + QStringLiteral("ReadMe7.txt"));
    ASSERT_TRUE(readMe7.open(QIODevice::ReadOnly));
    // The memo returns its lines with a plain newline, so the CR LF pairs of the file are replaced
    // before the two texts are compared.
    EXPECT_EQ(SqlPage(f).helpMemo()->toPlainText(),
              QString::fromUtf8(readMe7.readAll()).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    // A group node empties the text pane.
    const QList<QTreeWidgetItem*> group =
        SqlPage(f).helpTree()->findItems(QStringLiteral("DDL"), Qt::MatchExactly | Qt::MatchRecursive);
    // Stops the test unless exactly one node matches, since group[0] is used next.
    ASSERT_EQ(group.size(), 1);
    SqlPage(f).helpTree()->setCurrentItem(group[0]);
    EXPECT_TRUE(SqlPage(f).helpMemo()->toPlainText().isEmpty());
    EXPECT_EQ(SqlPage(f).helpTree()->topLevelItemCount(), 4);
    Trigger("ac_HelpReadMe");
    EXPECT_FALSE(SqlPage(f).helpPanel()->isVisible());
    EXPECT_EQ(Action(f, "ac_HelpReadMe")->shortcut(), QKeySequence(Qt::Key_F1));
}

} // namespace
