// Create Test Data through the real window on every engine: the table script with its drop guard, the six
// data scripts in batches of 250, what the test pane, the log and the status bar show, failures part way,
// missing scripts, and the checks every test command makes before its job may start.
#include "engines/EngineBackEnd.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "support/EngineEnvironment.h"
#include "support/StatusRecorder.h"
#include "support/WindowFixture.h"
#include "window/InpDlg.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>

#include <vector>

void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

const QStringList kTables = {QStringLiteral("ATable"), QStringLiteral("Table1"), QStringLiteral("Table2"),
                             QStringLiteral("Table3"), QStringLiteral("Table4"), QStringLiteral("Table5"),
                             QStringLiteral("Table6")};

const char* const kTestActions[] = {"ac_TestsCreateTestdata", "ac_TestsQueryTest",   "ac_TestsAppendTest",
                                    "ac_TestsInsertTest",     "ac_TestsUpdateTest",  "ac_TestsDeleteTest",
                                    "ac_TestsPlainTraversal", "ac_TestsExtTraversal"};

QString statusText(int table, int records)
{
    return QStringLiteral(" Table%1: INSERT transactions executing - %2 records processed").arg(table).arg(records);
}

// The status texts of a data script whose lines are all records: one per batch of 250, the last one short.
QStringList statusTexts(int table, int records)
{
    QStringList texts;
    for (int done = 0; done < records;) {
        done = std::min(done + 250, records);
        texts << statusText(table, done);
    }
    return texts;
}

QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n")));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void writeLines(const QString& path, const QStringList& lines)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    for (const QString& line : lines)
        f.write(line.toUtf8() + "\r\n");
}

class CreateTestData : public WindowFixture, public ::testing::WithParamInterface<EngineContext> {
protected:
    void TearDown() override
    {
        recorder.reset();
        WindowFixture::TearDown();
    }

    // The window on the engine under test, working in a folder of its own (not the test database folder), so
    // that the switch to the test database and back can be seen.
    TMainForm& StartOnEngine(bool inOtherFolder = true)
    {
        TMainForm& f = Start();
        PickEngine(GetParam());
        EXPECT_EQ(f.CurrentEngine()->Name, GetParam().backEndName);
        if (inOtherFolder) {
            other = app.sub(QStringLiteral("Elsewhere"));
            QDir().mkpath(other);
            dialogs.folderAnswers = {other};
            Trigger("ac_DataDatabase");
            // Running the tests away from this folder is agreed (test_place_test asks the question).
            f.TestsAgreedFor = f.DatabasePath;
        }
        startFolder = f.DatabasePath;
        recorder = std::make_unique<StatusRecorder>(f, QStringLiteral(" Table"));
        return f;
    }

    QString scripts() const { return appFolder() + QStringLiteral("SQL/AppScripts/"); }
    QString tableScript() const
    {
        return scripts() + QLatin1String(GetParam().engine->Folder) + QStringLiteral("/Tables.SQL");
    }
    QString dataScript(int j) const { return scripts() + QStringLiteral("Table%1.SQL").arg(j); }
    QString testFolder() const
    {
        return appFolder() + QStringLiteral("Data/") + QLatin1String(GetParam().engine->Folder);
    }

    static QStringList memoLines(const QPlainTextEdit* memo)
    {
        return memo->document()->isEmpty() ? QStringList() : memo->toPlainText().split(QLatin1Char('\n'));
    }
    QStringList testLines() const { return memoLines(TestPage(*form).memo()); }
    QStringList logLines() const { return memoLines(LogPage(*form).memo()); }

    // Runs Create Test Data and returns the lines it added to the log.
    QStringList runCreateTestData()
    {
        recorder->texts.clear();
        boxesBefore = dialogs.boxes.size();
        const int logBefore = int(logLines().size());
        RunJob("ac_TestsCreateTestdata");
        recorder->sample();
        return logLines().mid(logBefore);
    }
    std::vector<AskedBox> newBoxes() const
    {
        return std::vector<AskedBox>(dialogs.boxes.begin() + long(boxesBefore), dialogs.boxes.end());
    }

    // The records of each test table in the test database; -1 for a table that cannot be opened.
    QMap<QString, int> tableCounts()
    {
        QMap<QString, int> counts;
        const QString saved = form->DatabasePath;
        form->SelectDatabase(testFolder());
        for (const QString& table : kTables) {
            int n = -1;
            try {
                n = form->TableRecordCount(table);
            } catch (const Exception&) {
            }
            counts[table] = n;
        }
        form->SelectDatabase(saved);
        return counts;
    }
    static QMap<QString, int> counts(const std::vector<int>& n)
    {
        QMap<QString, int> m;
        int i = 0;
        for (int v : n)
            m[kTables[i++]] = v;
        return m;
    }

    // Runs one statement in the test database, outside any job.
    void execInTestFolder(const QString& sql)
    {
        const QString saved = form->DatabasePath;
        form->SelectDatabase(testFolder());
        form->Guarded([&] {
            form->LoadStatement(sql);
            form->ExecuteStatement();
            form->LoadStatement(QString());
        });
        form->SelectDatabase(saved);
    }

    // Small data scripts that show the batching: Table1 has 251 lines, one of them no INSERT (249 records
    // after the first batch, 250 after the second, whose one line is written in lower case), Table2 exactly
    // one batch, Table3 none at all, Table4 ten records around an empty line; Table5 and Table6 as they are.
    void useSmallScripts()
    {
        QStringList t1 = readLines(dataScript(1)).mid(0, 251);
        t1[99] = QStringLiteral("UPDATE Table1 SET Remarks = 'checked' WHERE OrderNo = 1");
        t1[250].replace(QStringLiteral("INSERT INTO"), QStringLiteral("insert into"));
        writeLines(dataScript(1), t1);
        writeLines(dataScript(2), readLines(dataScript(2)).mid(0, 250));
        writeLines(dataScript(3), {});
        QStringList t4 = readLines(dataScript(4)).mid(0, 10);
        t4.insert(5, QString());
        writeLines(dataScript(4), t4);
    }
    static QStringList smallStatusTexts()
    {
        return {statusText(1, 249), statusText(1, 250), statusText(2, 250),
                statusText(4, 10),  statusText(5, 16),  statusText(6, 40)};
    }
    static QStringList smallTableLines(const QString& prefix = QString())
    {
        QStringList lines;
        const int records[] = {0, 250, 250, 0, 10, 16, 40};
        for (int i = 0; i < 7; ++i)
            lines << QStringLiteral("%1%2 created - %3 records").arg(prefix, kTables[i]).arg(records[i]);
        return lines;
    }

    // The log's line after the header names the test database, in the test database folder, and how the
    // engine reaches it.
    QString databaseLine(const QStringList& log, int at) const
    {
        const QString line = log.value(at);
        const char* kind = GetParam().engine == &AdvantageEngine ? " (local server)" : " (embedded)";
        EXPECT_TRUE(line.startsWith(QLatin1String("  Database: ")) && line.contains(testFolder())
                    && line.endsWith(QLatin1String(kind)))
            << line.toStdString();
        return line;
    }

    void expectSummary(const QStringList& test, const QStringList& log, int total)
    {
        const QString seconds = FormatFloat(QStringLiteral("#,0"), form->Statement().ExecTime / 1000.0);
        const QString exact = FormatFloat(QStringLiteral("#,#0.000"), form->Statement().ExecTime / 1000.0);
        ASSERT_GE(test.size(), 2);
        EXPECT_EQ(test[test.size() - 2], QString());
        EXPECT_EQ(test.last(),
                  QStringLiteral("Test tables generated in %1 sec - %2 records processed.").arg(seconds).arg(total));
        ASSERT_FALSE(log.isEmpty());
        // The short date, a blank and hh:mm (the job's time format), then the three-decimal seconds.
        const QRegularExpression closing(
            QStringLiteral("^\\S.* \\d\\d:\\d\\d: Test tables generated in %1 sec - %2 records processed\\.$")
                .arg(QRegularExpression::escape(exact))
                .arg(total));
        EXPECT_TRUE(closing.match(log.last()).hasMatch()) << log.last().toStdString();
    }

    void expectQuestion(const AskedBox& box)
    {
        EXPECT_EQ(box.type, TMsgType::Warning);
        EXPECT_EQ(box.buttons, mbOK | mbCancel);
        EXPECT_EQ(box.text, QStringLiteral("Test tables have already been created.\r\nDo you want to delete the "
                                           "existing tables and create new ones?"));
    }

    QString other;       // the folder the window works in before each command
    QString startFolder; // DatabasePath before each command
    std::unique_ptr<StatusRecorder> recorder;
    size_t boxesBefore = 0;
};

// ---- the full data load ---------------------------------------------------------------------------------

TEST_P(CreateTestData, LoadsEveryTableReportsItAndSwitchesBack)
{
    TMainForm& f = StartOnEngine();
    LogPage(f).memo()->setPlainText(QStringLiteral("an earlier run"));
    TestPage(f).infoCombo()->setCurrentIndex(0);
    emit TestPage(f).infoCombo()->activated(0); // a description in the pane, which the command clears

    const QStringList log = runCreateTestData();
    EXPECT_TRUE(newBoxes().empty()) << "nothing to ask in an empty test database";
    EXPECT_FALSE(f.JobFailed);
    EXPECT_EQ(f.HintText, QStringLiteral("Create Test Data completed."));
    EXPECT_EQ(f.DatabasePath, startFolder);
    EXPECT_EQ(TestPage(f).infoCombo()->currentIndex(), -1);

    // What each data script holds; every line of the committed scripts is one record.
    int records[7] = {0};
    int total = 0;
    QStringList expectedStatus;
    for (int j = 1; j <= 6; ++j) {
        records[j] = int(readLines(dataScript(j)).size());
        total += records[j];
        expectedStatus << statusTexts(j, records[j]);
    }
    ASSERT_GE(records[1], 10000);
    ASSERT_GE(total, 50000);

    QStringList tableLines;
    for (int i = 0; i < 7; ++i)
        tableLines << QStringLiteral("%1 created - %2 records").arg(kTables[i]).arg(records[i]);
    const QStringList test = testLines();
    EXPECT_EQ(test.mid(0, 7), tableLines);
    EXPECT_EQ(test.size(), 9);
    QStringList logTables;
    for (const QString& line : tableLines)
        logTables << QStringLiteral("  ") + line;
    ASSERT_EQ(log.size(), 11);
    EXPECT_EQ(log.mid(0, 2), (QStringList{QString(), QStringLiteral("[ Create Test Data ]")}));
    databaseLine(log, 2);
    EXPECT_EQ(log.mid(3, 7), logTables);
    expectSummary(test, log, total);
    EXPECT_EQ(recorder->texts, expectedStatus);

    QMap<QString, int> expectedCounts;
    for (int i = 0; i < 7; ++i)
        expectedCounts[kTables[i]] = records[i];
    EXPECT_EQ(tableCounts(), expectedCounts);

    // Filled tables are never dropped without asking, whatever files the folder holds; Cancel changes nothing
    // and goes back to the folder in use.
    SqlPage(f).memo()->setPlainText(QStringLiteral("select * from Table5"));
    const QString testText = TestPage(f).memo()->toPlainText(), logText = LogPage(f).memo()->toPlainText();
    dialogs.boxAnswers = {mbCancel};
    boxesBefore = dialogs.boxes.size();
    Trigger("ac_TestsCreateTestdata");
    ASSERT_EQ(newBoxes().size(), 1u);
    expectQuestion(newBoxes()[0]);
    EXPECT_FALSE(f.Busy);
    EXPECT_EQ(f.DatabasePath, startFolder);
    EXPECT_EQ(TestPage(f).memo()->toPlainText(), testText);
    EXPECT_EQ(LogPage(f).memo()->toPlainText(), logText);
    EXPECT_EQ(SqlPage(f).memo()->toPlainText(), QStringLiteral("select * from Table5"));
}

// ---- the table script and its drop guard ----------------------------------------------------------------

TEST_P(CreateTestData, DropLinesRunOnlyForTablesThatExist)
{
    TMainForm& f = StartOnEngine(false);
    useSmallScripts();
    // Besides the script's own drop lines: drops of tables that never exist, a drop line too short to name
    // a table, a lower-case drop of a real table, and a line that holds DROP only inside a name.
    QStringList script = readLines(tableScript());
    const int table5Drop = int(script.indexOf(QStringLiteral("DROP TABLE Table5;")));
    ASSERT_GE(table5Drop, 0);
    script[table5Drop] = QStringLiteral("drop table Table5;");
    script.insert(0, QStringLiteral("DROP TABLE NoSuchTable;"));
    script.insert(1, QStringLiteral("drop table x;"));
    script.insert(2, QStringLiteral("DROP;"));
    script << QStringLiteral("CREATE TABLE Backdrops (ID INTEGER)");
    writeLines(tableScript(), script);
    // A file named like a table in the test database folder is no reason to ask.
    writeLines(testFolder() + QStringLiteral("/Table1.DB"), {QStringLiteral("not a table")});

    QStringList log = runCreateTestData();
    EXPECT_TRUE(newBoxes().empty());
    EXPECT_FALSE(f.JobFailed);
    QStringList test = testLines();
    EXPECT_EQ(test.mid(0, 7), smallTableLines());
    expectSummary(test, log, 566);
    databaseLine(log, 1);
    EXPECT_EQ(log.mid(2, 7), smallTableLines(QStringLiteral("  ")));
    EXPECT_EQ(recorder->texts, smallStatusTexts());
    EXPECT_EQ(tableCounts(), counts({0, 250, 250, 0, 10, 16, 40}));
    EXPECT_FALSE(f.TableExists(QStringLiteral("Backdrops")));

    // Filled tables: the question, and on OK the existing tables are dropped and made anew.
    execInTestFolder(QStringLiteral("INSERT INTO ATable (SField1) VALUES ('before')"));
    EXPECT_EQ(tableCounts()[QStringLiteral("ATable")], 1);
    dialogs.boxAnswers = {mbOK};
    log = runCreateTestData();
    ASSERT_EQ(newBoxes().size(), 1u);
    expectQuestion(newBoxes()[0]);
    EXPECT_FALSE(f.JobFailed);
    EXPECT_EQ(f.HintText, QStringLiteral("Create Test Data completed."));
    EXPECT_EQ(testLines().mid(0, 7), smallTableLines());
    EXPECT_EQ(log.mid(0, 2), (QStringList{QString(), QStringLiteral("[ Create Test Data ]")}));
    EXPECT_EQ(tableCounts(), counts({0, 250, 250, 0, 10, 16, 40}));
    EXPECT_FALSE(f.TableExists(QStringLiteral("Backdrops")));
}

// ---- failures ---------------------------------------------------------------------------------------------

struct MissingScript {
    const char* what;
    int script;               // 0 for the table script, j for TableJ.SQL
    QStringList testLines;    // what the test pane shows
    QStringList tablesLogged; // the table lines of the log, before the file error
    std::vector<int> counts;  // records per table afterwards; -1 where there is no table
};

TEST_P(CreateTestData, FailuresStopTheLoadWhereTheyHappen)
{
    TMainForm& f = StartOnEngine(false);
    const QStringList original = readLines(dataScript(2));
    ASSERT_GE(original.size(), 600);
    useSmallScripts();

    // A script that cannot be read: the file error, once; the log names the file after what was done
    // before it and repeats nothing.
    const MissingScript missing[] = {
        {"the table script", 0, {}, {}, {-1, -1, -1, -1, -1, -1, -1}},
        {"the third data script",
         3,
         {QStringLiteral("ATable created - 0 records"), QStringLiteral("Table1 created - 250 records"),
          QStringLiteral("Table2 created - 250 records")},
         {QStringLiteral("  ATable created - 0 records"), QStringLiteral("  Table1 created - 250 records"),
          QStringLiteral("  Table2 created - 250 records")},
         {0, 250, 250, 0, 0, 0, 0}},
    };
    for (const MissingScript& c : missing) {
        SCOPED_TRACE(c.what);
        const QString path = c.script == 0 ? tableScript() : dataScript(c.script);
        const QString kept = path + QStringLiteral(".kept");
        ASSERT_TRUE(QFile::rename(path, kept));
        const QStringList log = runCreateTestData();
        ASSERT_TRUE(QFile::rename(kept, path));

        EXPECT_TRUE(f.JobFailed);
        EXPECT_EQ(testLines(), c.testLines);
        const std::vector<AskedBox> boxes = newBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].type, TMsgType::Error);
        EXPECT_TRUE(boxes[0].text.contains(path)) << boxes[0].text.toStdString();
        const int header = int(log.indexOf(QStringLiteral("[ Create Test Data ]")));
        QStringList expectedLog{QStringLiteral("[ Create Test Data ]"), databaseLine(log, header + 1)};
        expectedLog << c.tablesLogged << boxes[0].text;
        EXPECT_EQ(log.mid(log.size() - expectedLog.size()), expectedLog);
        EXPECT_EQ(log.count(QStringLiteral("[ Create Test Data ]")), 1);
        EXPECT_EQ(tableCounts(), counts(c.counts));
        EXPECT_FALSE(f.Busy);
    }

    // A line the engine rejects: line 300 of Table2 repeats the key of its first line, in the second batch,
    // with blanks around it. Table1 and the first batch of Table2 stay; the later tables were made by the
    // table script and nothing more.
    QStringList t2 = original.mid(0, 600);
    t2[299] = QStringLiteral("  ") + original[0] + QStringLiteral("  ");
    writeLines(dataScript(2), t2);
    LogPage(f).memo()->clear();
    const QStringList log = runCreateTestData();
    EXPECT_TRUE(f.JobFailed);
    EXPECT_NE(f.HintText, QStringLiteral("Create Test Data completed."));
    EXPECT_EQ(testLines(),
              (QStringList{QStringLiteral("ATable created - 0 records"), QStringLiteral("Table1 created - 250 records"),
                           QStringLiteral("Error line 300: ") + original[0]}));
    EXPECT_EQ(log, (QStringList{QStringLiteral("[ Create Test Data ]"), databaseLine(log, 1),
                                QStringLiteral("  ATable created - 0 records"),
                                QStringLiteral("  Table1 created - 250 records"),
                                QStringLiteral("The query was interrupted by an execution error.")}));
    const std::vector<AskedBox> boxes = newBoxes();
    ASSERT_EQ(boxes.size(), 1u) << "the engine's error, shown once";
    EXPECT_EQ(boxes[0].type, TMsgType::Error);
    EXPECT_FALSE(boxes[0].text.isEmpty());
    EXPECT_EQ(recorder->texts, (QStringList{statusText(1, 249), statusText(1, 250), statusText(2, 250)}));
    EXPECT_FALSE(WindowFrame(f).statusPanel(0)->text().startsWith(QLatin1String(" Table")))
        << "the failure clears the status";
    EXPECT_EQ(WindowFrame(f).notebook()->currentWidget(), TestPage(f).sheet());
    EXPECT_FALSE(f.Busy);
    EXPECT_EQ(tableCounts(), counts({0, 250, 250, 0, 0, 0, 0}));

    // The window is usable afterwards: with the line mended the load runs again, and as Table6 is empty it
    // does so without asking.
    writeLines(dataScript(2), original.mid(0, 250));
    runCreateTestData();
    EXPECT_TRUE(newBoxes().empty());
    EXPECT_FALSE(f.JobFailed);
    EXPECT_EQ(tableCounts(), counts({0, 250, 250, 0, 10, 16, 40}));
}

// ---- the checks of the test commands ----------------------------------------------------------------------

TEST_P(CreateTestData, TestCommandsRefuseWhileBusyAndOnMissingOrEmptyTables)
{
    TMainForm& f = StartOnEngine();

    // An SQL run counts as a job from the moment it is started, before its worker has done anything; the
    // refusal names it.
    SqlPage(f).memo()->setPlainText(QStringLiteral("CREATE TABLE Busy1 (ID INTEGER)"));
    f.RefreshCommands();
    ASSERT_TRUE(Action(f, "ac_DataRunSQL")->isEnabled());
    Action(f, "ac_DataRunSQL")->trigger();
    ASSERT_TRUE(f.Busy);
    for (const char* action : kTestActions) {
        SCOPED_TRACE(action);
        boxesBefore = dialogs.boxes.size();
        f.findChild<QAction*>(QLatin1String(action))->trigger();
        ASSERT_EQ(newBoxes().size(), 1u);
        EXPECT_EQ(newBoxes()[0].type, TMsgType::Information);
        EXPECT_EQ(newBoxes()[0].text, QStringLiteral("Run SQL\r\nis executing in another thread."));
        EXPECT_EQ(f.DatabasePath, startFolder);
    }
    WaitForJob();
    ASSERT_FALSE(f.JobFailed);
    const QString missing = QStringLiteral("%1 does not exist\r\nYou must Create Test Data before running this test.");
    struct Refusal {
        const char* action;
        QString missingText; // the warning when the test database has no tables
        QString emptyText;   // the notice when the table is empty; none where an empty table is allowed
    };
    const QString emptyATable =
        QStringLiteral("ATable does not have any records.\r\nYou should insert some records before running this test.");
    const Refusal refusals[] = {
        {"ac_TestsQueryTest", missing.arg(QStringLiteral("Table1")),
         QStringLiteral("Table1 does not have any records.\r\nYou must Create Test Data before running this test.")},
        {"ac_TestsAppendTest", missing.arg(QStringLiteral("ATable")), QString()},
        {"ac_TestsInsertTest", missing.arg(QStringLiteral("ATable")), QString()},
        {"ac_TestsUpdateTest", missing.arg(QStringLiteral("ATable")), emptyATable},
        {"ac_TestsDeleteTest", missing.arg(QStringLiteral("ATable")), emptyATable},
        {"ac_TestsPlainTraversal", missing.arg(QStringLiteral("ATable")), emptyATable},
        {"ac_TestsExtTraversal", missing.arg(QStringLiteral("ATable")), emptyATable},
    };

    // No test tables: a warning, and back to the folder in use.
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.action);
        boxesBefore = dialogs.boxes.size();
        Trigger(r.action);
        ASSERT_EQ(newBoxes().size(), 1u);
        EXPECT_EQ(newBoxes()[0].type, TMsgType::Warning);
        EXPECT_EQ(newBoxes()[0].text, r.missingText);
        EXPECT_EQ(f.DatabasePath, startFolder);
        EXPECT_FALSE(f.Busy);
    }

    // Empty test tables (every data script empty): a notice, and the command stays in the test database.
    for (int j = 1; j <= 6; ++j)
        writeLines(dataScript(j), {});
    const QStringList log = runCreateTestData();
    EXPECT_FALSE(f.JobFailed);
    EXPECT_TRUE(recorder->texts.isEmpty()) << "no batch, no status";
    expectSummary(testLines(), log, 0);
    for (const Refusal& r : refusals) {
        if (r.emptyText.isEmpty())
            continue;
        SCOPED_TRACE(r.action);
        f.SelectDatabase(startFolder);
        boxesBefore = dialogs.boxes.size();
        Trigger(r.action);
        ASSERT_EQ(newBoxes().size(), 1u);
        EXPECT_EQ(newBoxes()[0].type, TMsgType::Information);
        EXPECT_EQ(newBoxes()[0].text, r.emptyText);
        EXPECT_EQ(f.DatabasePath, testFolder());
        EXPECT_FALSE(f.Busy);
    }

    // Append and Insert ask for a count, also on an empty ATable; text that is no integer, or a count below one,
    // starts nothing.
    struct Question {
        const char* action;
        QString caption;
        QString verb;
    };
    const Question questions[] = {{"ac_TestsAppendTest", QStringLiteral("Live Append Test"), QStringLiteral("append")},
                                  {"ac_TestsInsertTest", QStringLiteral("SQL Insert Test"), QStringLiteral("INSERT")}};
    for (const Question& q : questions) {
        SCOPED_TRACE(q.action);
        for (const QString& answer : {QStringLiteral("12x"), QStringLiteral("0"), QStringLiteral("-1000")}) {
            SCOPED_TRACE(answer.toStdString());
            f.SelectDatabase(startFolder);
            QString caption, label, proposed;
            dialogs.inputAnswers = {[&](TInputDlg& d) {
                caption = d.windowTitle();
                label = d.Label1->text();
                proposed = d.Edit1->text();
                d.Edit1->setText(answer);
                return true;
            }};
            boxesBefore = dialogs.boxes.size();
            const QString logBefore = LogPage(f).memo()->toPlainText();
            Trigger(q.action);
            EXPECT_TRUE(dialogs.inputAnswers.empty());
            EXPECT_EQ(caption, q.caption);
            EXPECT_EQ(label,
                      QStringLiteral("ATable currently has 0 records.\r\n\r\nHow many records do you want to %1?")
                          .arg(q.verb));
            EXPECT_EQ(proposed, QStringLiteral("100000"));
            ASSERT_EQ(newBoxes().size(), 1u);
            EXPECT_EQ(newBoxes()[0].type, TMsgType::Error);
            EXPECT_TRUE(newBoxes()[0].text.startsWith(QStringLiteral("'%1' is not a valid ").arg(answer)))
                << newBoxes()[0].text.toStdString();
            EXPECT_FALSE(f.Busy);
            EXPECT_EQ(f.QueryThread, nullptr);
            EXPECT_EQ(f.DatabasePath, testFolder());
            EXPECT_EQ(LogPage(f).memo()->toPlainText(), logBefore); // no run is logged
        }

        // Cancel: nothing more happens.
        dialogs.inputAnswers = {[](TInputDlg&) { return false; }};
        boxesBefore = dialogs.boxes.size();
        Trigger(q.action);
        EXPECT_TRUE(dialogs.inputAnswers.empty());
        EXPECT_TRUE(newBoxes().empty());
        EXPECT_FALSE(f.Busy);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, CreateTestData, ::testing::ValuesIn(AllEngines()), SlotName());

} // namespace
