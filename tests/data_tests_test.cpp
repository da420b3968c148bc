// The append, insert, update, delete and traversal tests run from the real window on each real engine:
// batches and their status texts, log blocks, failures with the roll-back of the failing batch, the
// remote Advantage connection, the traversal figures, and a result too large for memory.
#include "db/DataSet.h"
#include "db/Database.h"
#include "db/RowBuffer.h"
#include "db/postgres/AdsComponents.h"
#include "db/postgres/PgConnectionFile.h"
#include "db/postgres/server/PgLocalServer.h"
#include "engines/DbADS.h"
#include "engines/EngineBackEnd.h"
#include "jobs/TraversalFigures.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "support/EngineEnvironment.h"
#include "support/StatusRecorder.h"
#include "support/WindowFixture.h"
#include "window/InpDlg.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <atomic>
#include <sqlite3.h>

// The folder of the process's shared PostgreSQL server (tests/support/PostgresContext.cpp).
QString PostgresTestFolder();

// Readable values in failure messages.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// ---- an engine-side pass counter for SQLite, which has no sequences ----

std::atomic<int> guardCalls{0};

// tw_pass_guard(n): true for its first n calls, an error after that.
void passGuard(sqlite3_context* ctx, int, sqlite3_value** args)
{
    if (++guardCalls > sqlite3_value_int(args[0]))
        sqlite3_result_error(ctx, "the pass guard stopped the read", -1);
    else
        sqlite3_result_int(ctx, 1);
}

int registerPassGuard(sqlite3* db, char**, const sqlite3_api_routines*)
{
    return sqlite3_create_function_v2(db, "tw_pass_guard", 1, SQLITE_UTF8, nullptr, passGuard, nullptr, nullptr,
                                      nullptr);
}

using AutoExtension = void (*)();
AutoExtension passGuardExtension() { return reinterpret_cast<AutoExtension>(&registerPassGuard); }

// ---- recording what the window shows while a job runs ----

// The lines a memo receives, one at a time.
class MemoLines : public QObject {
public:
    explicit MemoLines(QPlainTextEdit* memo)
    {
        connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] {
            const QString last = memo->document()->lastBlock().text();
            if (!memo->document()->isEmpty() && (lines.isEmpty() || lines.last() != last))
                lines << last;
        });
    }
    QStringList lines;
};

const QRegularExpression& stampPattern()
{
    // The short date, a blank and hh:mm (the job's time format), then ": ".
    static const QRegularExpression p(QStringLiteral("^\\S.* \\d\\d:\\d\\d: "));
    return p;
}

struct Job {
    const char* action;
    const char* name;
};
const Job kAppend{"ac_TestsAppendTest", "Live Append Test"};
const Job kInsert{"ac_TestsInsertTest", "SQL Insert Test"};

// ---- the window on one engine, with ATable made by the test ----

class JobWindow : public WindowFixture {
protected:
    void TearDown() override
    {
        recorder.reset();
        WindowFixture::TearDown();
    }

    // The window on the engine in its test database folder.
    TMainForm& startOn(const EngineContext& engine)
    {
        TMainForm& f = Start();
        if (engine.engine == &AdvantageEngine && !remote) {
            // The Advantage slot works in the process's one PostgreSQL folder: one server for every test.
            f.DataFolder = QFileInfo(PostgresTestFolder()).path() + QLatin1Char('/');
        }
        PickEngine(engine);
        EXPECT_EQ(f.DatabasePath, f.DataFolder + f.EngineFolderName);
        recorder = std::make_unique<StatusRecorder>(f, QStringLiteral(" ATable:"));
        return f;
    }

    // Runs statements on the lookup query; errors of statements marked optional are ignored.
    void exec(const QString& sql, bool optional = false)
    {
        TDataSet* q = form->LookupDataSet();
        q->SetSQLText(sql);
        try {
            q->ExecSQL();
        } catch (const Exception& e) {
            if (!optional)
                ADD_FAILURE() << sql.toStdString() << ": " << e.what();
        }
        q->SetSQLText(QString());
    }
    qlonglong scalar(const QString& sql)
    {
        TDataSet* q = form->LookupDataSet();
        q->SetSQLText(sql);
        q->Open();
        const qlonglong v = q->Fields(0)->AsVariant().toLongLong();
        q->Close();
        q->SetSQLText(QString());
        return v;
    }
    qlonglong rows() { return scalar(QStringLiteral("select count(*) from ATable")); }

    // Leaves no ATable (table or view) and none of the objects the tests make beside it.
    void dropATable()
    {
        for (const char* sql :
             {"DROP VIEW ATable", "DROP TABLE ATable", "DROP TABLE ATableData", "DROP SEQUENCE ATablePasses"})
            exec(QLatin1String(sql), true);
    }
    // ATable with the engine's standard columns; extra goes inside the column list.
    void createATable(const EngineContext& engine, const QString& extra = QString(), const QString& name = "ATable")
    {
        dropATable();
        QString ddl = engine.createATable();
        ddl.replace(QLatin1String("CREATE TABLE ATable"), QStringLiteral("CREATE TABLE %1").arg(name));
        if (!extra.isEmpty())
            ddl = ddl.left(ddl.size() - 1) + QStringLiteral(", ") + extra + QLatin1Char(')');
        exec(ddl);
    }
    // A table that refuses every row after the first 510: a failure ten records into the third batch.
    void createLimitedATable(const EngineContext& engine)
    {
        createATable(engine, QStringLiteral("CONSTRAINT ATableLimit CHECK (ID <= 510)"));
    }

    // Starts a test command and waits for its job; the record count is answered when the command asks.
    void run(const char* action, const QString& count = QString())
    {
        if (!count.isNull())
            dialogs.inputAnswers.push_back([count](TInputDlg& d) {
                d.Edit1->setText(count);
                return true;
            });
        recorder->texts.clear();
        const QString before = LogPage(*form).memo()->toPlainText();
        errorsBefore = errorBoxes();
        RunJob(action);
        recorder->sample();
        EXPECT_TRUE(dialogs.inputAnswers.empty());
        // The block this run added to the log.
        QString added = LogPage(*form).memo()->toPlainText().mid(before.size());
        if (!before.isEmpty()) {
            EXPECT_TRUE(added.startsWith(QLatin1String("\n\n["))) << added.toStdString(); // an empty line first
            added = added.mid(2);
        }
        block = added.split(u'\n');
        // The line after the header names the test's database and how the engine reaches it; the checks
        // below read the lines around it.
        databaseLine = block.size() > 1 ? block.takeAt(1) : QString();
        const char* kind = form->CurrentEngine()->Name != QLatin1String("ADS") ? " (embedded)"
                           : remote                                            ? " (remote server)"
                                                                               : " (local server)";
        EXPECT_TRUE(databaseLine.startsWith(QLatin1String("  Database: "))
                    && databaseLine.endsWith(QLatin1String(kind)))
            << databaseLine.toStdString();
    }
    void fill(int count) { run(kInsert.action, QString::number(count)); }

    int errorBoxes() const
    {
        int n = 0;
        for (const AskedBox& b : dialogs.boxes)
            n += b.type == TMsgType::Error;
        return n;
    }
    QString lastError() const
    {
        for (auto it = dialogs.boxes.rbegin(); it != dialogs.boxes.rend(); ++it)
            if (it->type == TMsgType::Error)
                return it->text;
        return QString();
    }

    void expectCompleted(const char* name, int records)
    {
        EXPECT_FALSE(form->JobFailed);
        EXPECT_EQ(errorBoxes(), errorsBefore);
        EXPECT_EQ(form->HintText, QStringLiteral("%1 completed.").arg(QLatin1String(name)));
        EXPECT_EQ(form->Statement().RecordCount, records);
        EXPECT_EQ(form->Statement().InfoText2, QStringLiteral("Records: %1").arg(records));
        expectIdle();
    }
    // The failure was reported once, logged as an interruption, and the window is usable again.
    void expectInterrupted(const char* name)
    {
        EXPECT_TRUE(form->JobFailed);
        EXPECT_EQ(errorBoxes(), errorsBefore + 1);
        EXPECT_FALSE(lastError().isEmpty());
        EXPECT_NE(form->HintText, QStringLiteral("%1 completed.").arg(QLatin1String(name)));
        ASSERT_FALSE(block.isEmpty());
        expectStamped(block.last(), QStringLiteral("The query was interrupted by an execution error."));
        expectIdle();
    }
    void expectIdle()
    {
        EXPECT_FALSE(form->Busy);
        EXPECT_EQ(form->QueryThread, nullptr);
        EXPECT_FALSE(SqlPage(*form).memo()->isReadOnly());
        EXPECT_TRUE(form->MainDataSet()->SQLText().isEmpty()); // the closing step cleared the statement
        EXPECT_FALSE(form->CurrentEngine()->DatabaseComponent()->InTransaction());
    }
    static void expectStamped(const QString& line, const QString& text)
    {
        EXPECT_TRUE(stampPattern().match(line).hasMatch()) << line.toStdString();
        EXPECT_TRUE(line.endsWith(QStringLiteral(": ") + text)) << line.toStdString();
    }
    static void expectExecutionLine(const QString& line, int records)
    {
        static const QRegularExpression p(
            QStringLiteral(": Execution time \\d+\\.\\d{3} sec - (-?\\d+) records processed\\.$"));
        const QRegularExpressionMatch m = p.match(line);
        ASSERT_TRUE(m.hasMatch() && stampPattern().match(line).hasMatch()) << line.toStdString();
        EXPECT_EQ(m.captured(1).toInt(), records) << line.toStdString();
    }
    QStringList addStatusTexts(const Job& job, std::initializer_list<int> counts)
    {
        QStringList out;
        for (int n : counts)
            out << QStringLiteral(" ATable: %1 executing - %2 records processed").arg(QLatin1String(job.name)).arg(n);
        return out;
    }

    bool remote = false;
    std::unique_ptr<StatusRecorder> recorder;
    QStringList block;    // the log lines of the last run, without its database line
    QString databaseLine; // the database line of the last run
    int errorsBefore = 0;
};

class DataTests : public JobWindow, public ::testing::WithParamInterface<EngineContext> {
protected:
    TMainForm& start()
    {
        TMainForm& f = startOn(GetParam());
        createATable(GetParam());
        return f;
    }
};

// ---- append and insert ----

TEST_P(DataTests, AppendAndInsertAddTheirRecordsInBatchesOf250)
{
    TMainForm& f = start();
    struct Case {
        const Job* job;
        const char* count;
        std::initializer_list<int> statusCounts; // one status text per batch
        int added;
    };
    const Case cases[] = {
        {&kAppend, "1", {1}, 1},       {&kAppend, "249", {249}, 249},
        {&kAppend, "250", {250}, 250}, {&kAppend, "251", {250, 251}, 251},
        {&kInsert, "1", {1}, 1},       {&kInsert, "249", {249}, 249},
        {&kInsert, "250", {250}, 250}, {&kInsert, "251", {250, 251}, 251},
    };
    qlonglong expectedRows = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.job->name) + " " + c.count);
        run(c.job->action, QLatin1String(c.count));
        expectedRows += c.added;
        EXPECT_EQ(rows(), expectedRows);
        EXPECT_EQ(recorder->texts, addStatusTexts(*c.job, c.statusCounts));
        ASSERT_EQ(block.size(), 2);
        EXPECT_EQ(block[0], QStringLiteral("[ %1 ]").arg(QLatin1String(c.job->name)));
        expectExecutionLine(block[1], c.added);
        expectCompleted(c.job->name, c.added);
        EXPECT_EQ(f.Statement().InfoText1,
                  QStringLiteral("Execution time: %1").arg(TMainForm::FormatElapsed(uint32_t(f.Statement().ExecTime))));
    }
    // Every record carries the values of the test, and the table numbered them itself.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ATable where SField1 = 'Field1 Test value' and SField8 = "
                                    "'Field8 Test value' and TLastUpdate is not null and ID > 0")),
              expectedRows);
    EXPECT_TRUE(TestPage(f).memo()->document()->isEmpty()); // neither test writes to the Test Center
}

TEST_P(DataTests, AFailureInTheThirdBatchKeepsTheFirstTwoBatches)
{
    start();
    for (const Job* job : {&kAppend, &kInsert}) {
        SCOPED_TRACE(job->name);
        createLimitedATable(GetParam());
        run(job->action, QStringLiteral("750"));
        expectInterrupted(job->name);
        ASSERT_EQ(block.size(), 2);
        EXPECT_EQ(block[0], QStringLiteral("[ %1 ]").arg(QLatin1String(job->name)));
        // (A failing ExecuteStatement clears the status bar from the worker before the window's next hand-off,
        // so the insert's last text cannot be seen from here.)
        if (job == &kAppend)
            EXPECT_EQ(recorder->texts, addStatusTexts(*job, {250, 500}));
        else
            EXPECT_EQ(recorder->texts.value(0), addStatusTexts(*job, {250}).value(0));
        // The ten records of the third batch that went in before the failure were rolled back with it.
        EXPECT_EQ(rows(), 500);
    }
    // The window goes on working: the next test runs and sees what was kept.
    run("ac_TestsDeleteTest");
    expectCompleted("SQL Delete Test", 500);
}

TEST_P(DataTests, AFailingStatementIsLoggedAsInterrupted)
{
    start();
    // ATable without SField8: every statement or record that writes it fails.
    const EngineContext& e = GetParam();
    dropATable();
    QString ddl = QStringLiteral("CREATE TABLE ATable (ID %1").arg(e.keyColumn);
    for (int i = 1; i <= 7; ++i)
        ddl += QStringLiteral(", SField%1 %2").arg(i).arg(e.textType);
    exec(ddl + QStringLiteral(", TLastUpdate %1)").arg(e.dateTimeType));
    exec(QStringLiteral("INSERT INTO ATable (SField1) VALUES ('kept')"));
    struct Case {
        const char* action;
        const char* name;
        const char* count;
        const char* engineWord; // part of the engine's message
    };
    const Case cases[] = {
        {kAppend.action, kAppend.name, "10", nullptr},
        {kInsert.action, kInsert.name, "10", "sfield8"},
        {"ac_TestsUpdateTest", "SQL Update Test", nullptr, "sfield8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(c.action, c.count ? QLatin1String(c.count) : QString());
        expectInterrupted(c.name);
        ASSERT_EQ(block.size(), 2);
        if (c.engineWord) {
            EXPECT_TRUE(lastError().contains(QLatin1String(c.engineWord), Qt::CaseInsensitive))
                << lastError().toStdString();
        }
    }
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ATable where SField1 = 'kept'")), 1);
}

// ---- update and delete ----

TEST_P(DataTests, UpdateTwiceReportsTheSameCountAndGivesEveryRowOneStamp)
{
    TMainForm& f = start();
    fill(300);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        run("ac_TestsUpdateTest");
        EXPECT_EQ(recorder->texts, QStringList{QStringLiteral(" ATable: SQL Update Test executing...")});
        ASSERT_EQ(block.size(), 2);
        EXPECT_EQ(block[0], QStringLiteral("[ SQL Update Test ]"));
        expectExecutionLine(block[1], 300);
        expectCompleted("SQL Update Test", 300);
        EXPECT_EQ(f.Statement().InfoText1,
                  QStringLiteral("Execution time: %1").arg(TMainForm::FormatElapsed(uint32_t(f.Statement().ExecTime))));
        EXPECT_EQ(scalar(QStringLiteral("select count(distinct TLastUpdate) from ATable")), 1);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from ATable where SField1 = 'SField1 New value' and "
                                        "SField8 = 'SField8 New value'")),
                  300);
    }
}

TEST_P(DataTests, DeleteEmptiesATableAndTheNextUpdateIsRefused)
{
    start();
    fill(251);
    run("ac_TestsDeleteTest");
    EXPECT_EQ(recorder->texts, QStringList{QStringLiteral(" ATable: SQL Delete Test executing...")});
    ASSERT_EQ(block.size(), 2);
    EXPECT_EQ(block[0], QStringLiteral("[ SQL Delete Test ]"));
    expectExecutionLine(block[1], 251);
    expectCompleted("SQL Delete Test", 251);
    EXPECT_EQ(rows(), 0);

    for (const char* refused : {"ac_TestsUpdateTest", "ac_TestsDeleteTest"}) {
        const size_t boxes = dialogs.boxes.size();
        Trigger(refused);
        EXPECT_FALSE(form->Busy) << refused;
        ASSERT_EQ(dialogs.boxes.size(), boxes + 1) << refused;
        EXPECT_EQ(dialogs.boxes.back().text,
                  QStringLiteral("ATable does not have any records.\r\nYou should insert some records before "
                                 "running this test."));
    }
}

// ---- traversal ----

TEST_P(DataTests, TraversalsWalkTenPassesAndAverageWithATenthOfThePrepareTime)
{
    TMainForm& f = start();
    fill(300);
    MemoLines testLines(TestPage(f).memo());
    struct Case {
        const char* action;
        const char* name;
        bool extended;
    } cases[] = {{"ac_TestsPlainTraversal", "Plain Traversal Test", false},
                 {"ac_TestsExtTraversal", "Extended Traversal Test", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testLines.lines.clear();
        run(c.action);
        expectCompleted(c.name, 300);
        ASSERT_EQ(block.size(), 13);
        EXPECT_EQ(block[0], QStringLiteral("[ %1 ]").arg(QLatin1String(c.name)));

        // Each figure in the log is whole milliseconds, so the average can be worked out again from them.
        static const QRegularExpression prepare(QStringLiteral("^  Prepare time: (\\d+)\\.(\\d{3}) sec$"));
        const QRegularExpressionMatch pm = prepare.match(block[1]);
        ASSERT_TRUE(pm.hasMatch()) << block[1].toStdString();
        const uint32_t prepareMs = pm.captured(1).toUInt() * 1000 + pm.captured(2).toUInt();
        uint32_t passesMs = 0;
        QStringList expectedStatus, expectedTestLines;
        for (int pass = 1; pass <= 10; ++pass) {
            const QString line = block[pass + 1];
            const QRegularExpression p(QStringLiteral("^  (Traversal time loop %1: (\\d+)\\.(\\d{3}) sec)$").arg(pass));
            const QRegularExpressionMatch m = p.match(line);
            ASSERT_TRUE(m.hasMatch()) << line.toStdString();
            passesMs += m.captured(2).toUInt() * 1000 + m.captured(3).toUInt();
            expectedTestLines << m.captured(1);
            expectedStatus << QStringLiteral(" ATable: %1 executing - loop %2").arg(QLatin1String(c.name)).arg(pass);
        }
        EXPECT_EQ(recorder->texts, expectedStatus);
        // The Test Center showed the pass lines while the test ran, and is empty at its end.
        EXPECT_EQ(testLines.lines, expectedTestLines);
        EXPECT_TRUE(TestPage(f).memo()->document()->isEmpty());

        const TTraversalAverage average = TraversalAverage(prepareMs, passesMs);
        EXPECT_EQ(f.Statement().ExecTime, average.execTime);
        expectStamped(block[12],
                      QStringLiteral("Avg. traversal time %1 sec - 300 records processed.").arg(average.seconds));
        EXPECT_EQ(f.Statement().InfoText1,
                  QStringLiteral("Avg. execution time: %1").arg(TMainForm::FormatElapsed(uint32_t(average.execTime))));
    }
}

TEST_P(DataTests, ATraversalFailingInPassFiveKeepsTheFirstFourPassesAndEmptiesTheTestCenter)
{
    const EngineContext& e = GetParam();
    const bool sqlite = e.engine == &DBISAMEngine;
    if (sqlite)
        sqlite3_auto_extension(passGuardExtension());
    TMainForm& f = start();
    // ATable becomes a view over three rows that fails on its sixth read: the command's count is the first,
    // passes 1 to 4 the next four.
    dropATable();
    createATable(e, QString(), QStringLiteral("ATableData"));
    for (int i = 0; i < 3; ++i)
        exec(QStringLiteral("INSERT INTO ATableData (SField1) VALUES ('row')"));
    const int callsBeforeFailure = 3 * 5;
    if (sqlite) {
        exec(QStringLiteral("CREATE VIEW ATable AS SELECT * FROM ATableData WHERE tw_pass_guard(%1)")
                 .arg(callsBeforeFailure));
    } else {
        exec(QStringLiteral("CREATE SEQUENCE ATablePasses"));
        const char* next = e.engine == &BDEEngine ? "GEN_ID(ATablePasses, 1)" : "nextval('ATablePasses')";
        exec(QStringLiteral("CREATE VIEW ATable AS SELECT * FROM ATableData WHERE 1 / (CASE WHEN %1 > %2 THEN 0 "
                            "ELSE 1 END) = 1")
                 .arg(QLatin1String(next))
                 .arg(callsBeforeFailure));
    }
    // Both tests start from a fresh count.
    auto restartCount = [&] {
        guardCalls = 0;
        if (e.engine == &BDEEngine)
            exec(QStringLiteral("ALTER SEQUENCE ATablePasses RESTART WITH 0"));
        else if (e.engine == &AdvantageEngine)
            exec(QStringLiteral("ALTER SEQUENCE ATablePasses RESTART"));
    };
    MemoLines testLines(TestPage(f).memo());
    for (const bool extended : {false, true}) {
        const char* name = extended ? "Extended Traversal Test" : "Plain Traversal Test";
        SCOPED_TRACE(name);
        restartCount();
        testLines.lines.clear();
        run(extended ? "ac_TestsExtTraversal" : "ac_TestsPlainTraversal");
        expectInterrupted(name);
        ASSERT_EQ(block.size(), 7); // header, prepare time, passes 1 to 4, the interruption
        EXPECT_TRUE(block[1].startsWith(QLatin1String("  Prepare time: ")));
        for (int pass = 1; pass <= 4; ++pass)
            EXPECT_TRUE(block[pass + 1].startsWith(QStringLiteral("  Traversal time loop %1: ").arg(pass)));
        EXPECT_EQ(testLines.lines.size(), 4);
        EXPECT_TRUE(TestPage(f).memo()->document()->isEmpty());
    }
    dropATable();
    if (sqlite)
        sqlite3_cancel_auto_extension(passGuardExtension());
}

// Results may take no more memory than given while it lives, as if the machine had no more.
class ResultMemoryLimit {
public:
    explicit ResultMemoryLimit(size_t bytes) { db::RowBuffer::SetMemoryLimit(bytes); }
    ~ResultMemoryLimit() { db::RowBuffer::SetMemoryLimit(0); }
};

TEST_P(DataTests, AResultTooLargeForMemoryFailsItsJobAndTheWindowGoesOn)
{
    TMainForm& f = start();
    fill(300);
    WindowFrame(f).notebook()->setCurrentWidget(SqlPage(f).sheet());
    SqlPage(f).memo()->setPlainText(QStringLiteral("select a.ID, b.SField1 from ATable a, ATable b"));
    const QString interrupted = QStringLiteral("The query was interrupted by an execution error.");
    {
        const ResultMemoryLimit limit(256 * 1024); // the 90,000 records need some megabytes
        // The run: its log block ends with the interruption, the error box says what went wrong.
        errorsBefore = errorBoxes();
        RunJob("ac_DataRunSQL");
        EXPECT_TRUE(f.JobFailed);
        EXPECT_EQ(errorBoxes(), errorsBefore + 1);
        EXPECT_EQ(lastError(), QStringLiteral("Out of memory."));
        expectStamped(LogPage(f).memo()->document()->lastBlock().text(), interrupted);
        EXPECT_FALSE(f.MainDataSet()->Active());
        EXPECT_FALSE(f.Busy);
        // Opening the loaded statement again: the same error, and no log line.
        const int logBlocks = LogPage(f).memo()->document()->blockCount();
        RunJob("ac_DataOpenDataset");
        EXPECT_TRUE(f.JobFailed);
        EXPECT_EQ(errorBoxes(), errorsBefore + 2);
        EXPECT_EQ(lastError(), QStringLiteral("Out of memory."));
        EXPECT_EQ(LogPage(f).memo()->document()->blockCount(), logBlocks);
        EXPECT_FALSE(f.Busy);
        EXPECT_FALSE(SqlPage(f).memo()->isReadOnly());
    }
    // With memory enough the same statement opens, and the tests go on.
    RunJob("ac_DataOpenDataset");
    EXPECT_FALSE(f.JobFailed);
    EXPECT_EQ(f.Statement().RecordCount, 90000);
    run("ac_TestsPlainTraversal");
    expectCompleted("Plain Traversal Test", 300);
    dropATable();
}

INSTANTIATE_FOR_ALL_ENGINES(DataTests);

// ---- the remote Advantage connection ----

class RemoteAdvantage : public JobWindow {};

TEST_F(RemoteAdvantage, RunsWithoutBenchTransactionsAndKeepsBatchesForTheStatus)
{
    // The test database folder names a PostgreSQL server in its connection file: the process's shared
    // server, reached through its socket like any other server.
    remote = true;
    const QString folder = appFolder() + QStringLiteral("Data/Advantage");
    QDir().mkpath(folder);
    QString connection;
    for (const auto& [key, value] : db::PgLocalServer::acquire(PostgresTestFolder())->connectionParams())
        connection += QStringLiteral("%1='%2' ").arg(QString::fromUtf8(key), QString::fromUtf8(value));
    {
        QFile file(db::pgConnectionFilePath(folder));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(connection.trimmed().toUtf8() + '\n');
    }
    TMainForm& f = startOn(ContextOf(AdvantageEngine));
    auto* ads = static_cast<TAds*>(f.CurrentEngine());
    ASSERT_EQ(ads->Database->GetConnectionType(), QStringLiteral("Remote"));
    createLimitedATable(PostgresContext());

    run(kAppend.action, QStringLiteral("750"));
    expectInterrupted(kAppend.name);
    EXPECT_EQ(recorder->texts, addStatusTexts(kAppend, {250, 500}));
    // Nothing was rolled back: the third batch's records before the failing one stay.
    EXPECT_EQ(rows(), 510);
    EXPECT_EQ(ads->Database->GetConnectionType(), QStringLiteral("Remote"));

    createATable(PostgresContext());
    run(kInsert.action, QStringLiteral("251"));
    expectCompleted(kInsert.name, 251);
    EXPECT_EQ(recorder->texts, addStatusTexts(kInsert, {250, 251}));
    dropATable();
}

// ---- the traversal figures ----

TEST(TraversalFigures, AverageTakesATenthOfThePrepareTimeAndRoundsHalvesUp)
{
    struct Case {
        uint32_t prepare, passes;
        uint32_t total;
        int execTime;
        const char* seconds;
    } cases[] = {
        {40, 1000, 1040, 104, "0.104"}, // passes of 100 ms each
        {0, 0, 0, 0, "0.000"},
        {0, 4, 4, 0, "0.000"},         // 0.4 ms
        {5, 0, 5, 1, "0.001"},         // 0.5 ms rounds up
        {3, 12, 15, 2, "0.002"},       // 1.5 ms
        {0, 1049, 1049, 105, "0.105"}, // 104.9 ms
        {1000000, 99999, 1099999, 110000, "110.000"},
        {1234567, 12345678, 13580245, 1358025, "1,358.025"},
    };
    for (const Case& c : cases) {
        const TTraversalAverage a = TraversalAverage(c.prepare, c.passes);
        EXPECT_EQ(a.total, c.total) << c.prepare << "+" << c.passes;
        EXPECT_EQ(a.execTime, c.execTime) << c.prepare << "+" << c.passes;
        EXPECT_EQ(a.seconds, QLatin1String(c.seconds)) << c.prepare << "+" << c.passes;
    }
}

TEST(TraversalFigures, OnlyTheExtendedTestSeparatesThousandsInThePrepareTime)
{
    struct Case {
        uint32_t prepare;
        const char* plain;
        const char* extended;
    } cases[] = {
        {0, "  Prepare time: 0.000 sec", "  Prepare time: 0.000 sec"},
        {47, "  Prepare time: 0.047 sec", "  Prepare time: 0.047 sec"},
        {999999, "  Prepare time: 999.999 sec", "  Prepare time: 999.999 sec"},
        {1000000, "  Prepare time: 1000.000 sec", "  Prepare time: 1,000.000 sec"},
        {12345678, "  Prepare time: 12345.678 sec", "  Prepare time: 12,345.678 sec"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PrepareTimeLine(c.prepare, false), QLatin1String(c.plain));
        EXPECT_EQ(PrepareTimeLine(c.prepare, true), QLatin1String(c.extended));
    }
}

} // namespace
