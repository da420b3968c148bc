// The jobs run without a window: each job's body runs on the worker thread against a host that only records
// what it is given, on a real SQLite back-end. The lines and figures are those the window shows for the same
// work, and each run leaves its record with the spans it timed.
#include "db/DataSet.h"
#include "engines/EngineBackEnd.h"
#include "engines/EngineOperations.h"
#include "jobs/Job.h"
#include "jobs/JobBodies.h"
#include "jobs/JobHost.h"
#include "jobs/QueryThread.h"
#include "jobs/StatementState.h"
#include "jobs/Statements.h"
#include "jobs/TestTable.h"
#include "results/RunRecorder.h"
#include "results/StoredRuns.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "support/EngineContext.h"
#include "support/WindowFixture.h"
#include "window/InpDlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <mutex>

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// A test's job number, as the test table gives it.
TQueryJob jobOf(const char* option) { return FindTest(QLatin1String(option))->Id; }
const TQueryJob kCreateTestData = jobOf("createdata");
const TQueryJob kQueryTest = jobOf("querytest");
const TQueryJob kAppendTest = jobOf("append");
const TQueryJob kInsertTest = jobOf("insert");
const TQueryJob kUpdateTest = jobOf("update");
const TQueryJob kDeleteTest = jobOf("delete");
const TQueryJob kPlainTraversal = jobOf("traversal");
const TQueryJob kExtTraversal = jobOf("exttraversal");

// Keeps what a job hands over, line by line as a text pane shows it. The worker calls it; the test reads it
// once the job has completed.
class RecordingHost : public TJobHost {
public:
    bool scriptMode = false;
    std::deque<bool> abortAnswers; // answers to the script-error question
    QStringList questions;
    QStringList testLines, logLines, statusTexts, errors;
    bool testLinesCleared = false;
    bool testPageShown = false;
    bool jobRunning = false;

    bool ScriptMode() const override { return scriptMode; }
    void LeaveScriptMode() override { scriptMode = false; }
    bool JobRunning() const override { return jobRunning; }

    void JobStarting() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobRunning = true;
        savedTimeFormat_ = LongTimeFormat();
        SetLongTimeFormat(QStringLiteral("hh:mm"));
    }
    void JobEnded()
    {
        jobRunning = false;
        SetLongTimeFormat(savedTimeFormat_);
    }
    void AddTestLine(const QString& line) override { add(testLines, line); }
    void AddLogLine(const QString& line) override { add(logLines, line); }
    void ShowStatus(const QString& text) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        statusTexts << text;
    }
    bool LogHasText() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return !logLines.isEmpty();
    }
    void ClearTestLines() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        testLines.clear();
        testLinesCleared = true;
    }
    void ShowTestPage() override { testPageShown = true; }
    void ReportError(const Exception& e) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        errors << e.Message;
    }
    bool AskAbortScript(const Exception& e) override
    {
        questions << e.Message;
        if (abortAnswers.empty())
            return true;
        const bool answer = abortAnswers.front();
        abortAnswers.pop_front();
        return answer;
    }

    void clear()
    {
        testLines.clear();
        logLines.clear();
        statusTexts.clear();
        errors.clear();
        questions.clear();
        testLinesCleared = testPageShown = false;
    }

private:
    // A line with line breaks gives a pane one line per part, as the window's panes show it.
    void add(QStringList& lines, QString text)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        lines << text.split(u'\n');
    }
    std::mutex mutex_;
    QString savedTimeFormat_;
};

// A back-end, its statement state and the recording host: everything a job needs, and no window.
struct Headless {
    explicit Headless(const QString& folder)
        : engine(SqliteContext().open(folder)), logFolder(folder + QStringLiteral("/Log"))
    {
        ops.CurrentEngine = engine.get();
        engine->SetScriptErrorQuestion([this](const Exception& e) { return host.AskAbortScript(e); });
    }

    // Runs the job's body on a worker thread and waits for its completion.
    TJobFigures run(TQueryJob number, int recordCount = 0)
    {
        host.clear();
        TJobParams params;
        params.RecordCount = recordCount;
        params.ScriptsFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/SQL/AppScripts/");
        params.EngineFolderName = engine->EngineName;
        params.EngineTitle = engine->Title();
        params.Recorder = &recorder;
        params.LogFolder = logFolder;
        TJobFigures figures;
        QEventLoop loop;
        new TQueryThread(
            std::make_unique<TJob>(host, statements, params), number, [number](TJob& job) { RunJobBody(number, job); },
            &loop,
            [&](TQueryThread* thread) {
                host.JobEnded();
                figures = thread->Run().Figures();
                loop.quit();
            });
        loop.exec();
        return figures;
    }

    void exec(const QString& sql)
    {
        TDataSet* q = engine->MainDataSet();
        q->SetSQLText(sql);
        q->ExecSQL();
    }

    std::unique_ptr<TEngineBackEnd> engine;
    QString logFolder;
    QStringList recordFailures;
    TRunRecorder recorder{[this](const QString& message) { recordFailures << message; }};
    TEngineOperations ops;
    TStatementState state;
    RecordingHost host;
    TStatements statements{state, ops, host};
};

// The lines with their times and stamps made alike: "<stamp>: " for the date and time, "#" for seconds.
QStringList masked(QStringList lines)
{
    static const QRegularExpression stamp(QStringLiteral("^\\S.* \\d\\d:\\d\\d: "));
    static const QRegularExpression seconds(QStringLiteral("\\d[\\d,]*\\.\\d{3} sec"));
    for (QString& line : lines)
        line.replace(stamp, QStringLiteral("<stamp>: ")).replace(seconds, QStringLiteral("# sec"));
    return lines;
}

const QRegularExpression& stampPattern()
{
    static const QRegularExpression p(QStringLiteral("^\\S.* \\d\\d:\\d\\d: "));
    return p;
}

void expectStamped(const QString& line, const QString& rest)
{
    const QRegularExpressionMatch m = stampPattern().match(line);
    ASSERT_TRUE(m.hasMatch()) << line.toStdString();
    EXPECT_EQ(line.mid(m.capturedLength()), rest);
}

QString maskedSeconds(const QString& line) { return masked({line}).first(); }

// The steps of a record, each with its spans' kinds (p prepare, o open, s pass, b batch, e execute) and
// the records they counted, in the order measured.
struct RecordedStep {
    QString step;
    QString kinds;
    std::vector<int64_t> records;
};

std::vector<RecordedStep> recordedSteps(const TRunRecord& r)
{
    static const char letters[] = {'p', 'o', 's', 'b', 'e'};
    std::vector<RecordedStep> steps;
    for (const TSpan& span : r.spans) {
        if (steps.empty() || steps.back().step != span.step)
            steps.push_back({span.step, QString(), {}});
        steps.back().kinds += QLatin1Char(letters[int(span.kind)]);
        steps.back().records.push_back(span.records);
    }
    return steps;
}

// The record of the job run last: its test, whether it completed, and its steps.
void expectRecord(const Headless& h, const QString& test, bool completed, const std::vector<RecordedStep>& steps)
{
    const TRunRecord& r = h.recorder.LastRecord();
    EXPECT_EQ(r.run.test, test);
    EXPECT_EQ(r.run.completed, completed);
    EXPECT_EQ(r.engine.engine, QStringLiteral("SQLite"));
    const std::vector<RecordedStep> got = recordedSteps(r);
    ASSERT_EQ(got.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(got[i].step, steps[i].step);
        EXPECT_EQ(got[i].kinds, steps[i].kinds) << steps[i].step.toStdString();
        EXPECT_EQ(got[i].records, steps[i].records) << steps[i].step.toStdString();
    }
}

QString repeated(QChar c, int n) { return QString(n, c); }

class JobHost : public WindowFixture {};

TEST_F(JobHost, EveryJobRunsOnItsEngineWithoutAWindow)
{
    EnsureApplication();
    TempFolder data;
    Headless h(data.path());
    RecordingHost& host = h.host;

    // Create Test Data: the table script, then the six data scripts.
    TJobFigures figures = h.run(kCreateTestData);
    ASSERT_FALSE(figures.Failed) << figures.ErrorText.toStdString();
    EXPECT_TRUE(host.errors.isEmpty());
    ASSERT_EQ(host.logLines.size(), 10);
    EXPECT_EQ(host.logLines[0], QStringLiteral("[ Create Test Data ]"));
    // The database line, in the words of the run's record.
    EXPECT_EQ(host.logLines[1], QStringLiteral("  Database: %1/tarnwick.sqlite3 (embedded)").arg(data.path()));
    EXPECT_EQ(h.recorder.LastRecord().engine.database, QStringLiteral("%1/tarnwick.sqlite3").arg(data.path()));
    EXPECT_EQ(h.recorder.LastRecord().engine.connection, QStringLiteral("embedded"));
    EXPECT_EQ(host.logLines[2], QStringLiteral("  ATable created - 0 records"));
    ASSERT_EQ(host.testLines.size(), 9);
    EXPECT_EQ(host.testLines[0], QStringLiteral("ATable created - 0 records"));
    int total = 0;
    for (int j = 1; j <= 6; ++j) {
        const int n = h.ops.TableRecordCount(QStringLiteral("Table%1").arg(j));
        EXPECT_GT(n, 0);
        total += n;
        EXPECT_EQ(host.testLines[j], QStringLiteral("Table%1 created - %2 records").arg(j).arg(n));
        EXPECT_EQ(host.logLines[j + 2], QStringLiteral("  Table%1 created - %2 records").arg(j).arg(n));
    }
    EXPECT_EQ(host.testLines[7], QString());
    EXPECT_EQ(host.testLines[8], QStringLiteral("Test tables generated in %1 sec - %2 records processed.")
                                     .arg(FormatFloat(QStringLiteral("#,0"), figures.ExecTime / 1000.0))
                                     .arg(total));
    expectStamped(host.logLines[9], QStringLiteral("Test tables generated in %1 sec - %2 records processed.")
                                        .arg(FormatFloat(QStringLiteral("#,#0.000"), figures.ExecTime / 1000.0))
                                        .arg(total));
    EXPECT_TRUE(host.statusTexts.last().startsWith(QLatin1String(" Table6: INSERT transactions executing - ")));
    {
        // The table script, then each table's batches with the records they added.
        std::vector<RecordedStep> steps = {{QStringLiteral("Tables"), QStringLiteral("e"), {0}}};
        for (int j = 1; j <= 6; ++j) {
            const int n = h.ops.TableRecordCount(QStringLiteral("Table%1").arg(j));
            RecordedStep t{QStringLiteral("Table%1").arg(j), QString(), {}};
            for (int done = 0; done < n; done += 250) {
                t.kinds += u'b';
                t.records.push_back(std::min(250, n - done));
            }
            steps.push_back(t);
        }
        expectRecord(h, QStringLiteral("Create Test Data"), true, steps);
    }

    // The Query Performance Test: 25 queries, one summary line each in the Test Center.
    figures = h.run(kQueryTest, h.ops.TableRecordCount(QStringLiteral("Table1")));
    ASSERT_FALSE(figures.Failed) << figures.ErrorText.toStdString();
    EXPECT_EQ(host.logLines.mid(0, 4),
              QStringList({QStringLiteral("Query Performance Benchmarks - %1").arg(h.engine->Title()), QString(),
                           QStringLiteral("  Database: %1/tarnwick.sqlite3 (embedded)").arg(data.path()), QString()}));
    EXPECT_EQ(host.logLines[4], QStringLiteral("Query # 1:"));
    ASSERT_EQ(host.testLines.size(), 25);
    for (int n = 1; n <= 25; ++n) {
        const QRegularExpression line(
            QStringLiteral("^Query #%1:  Average execution time: \\d+\\.\\d{3} sec - \\d+ records$").arg(n));
        EXPECT_TRUE(line.match(host.testLines[n - 1]).hasMatch()) << host.testLines[n - 1].toStdString();
        EXPECT_EQ(host.statusTexts[n - 1], QStringLiteral(" Query Performance Test - executing Query # %1").arg(n));
    }
    EXPECT_EQ(maskedSeconds(host.logLines.last()),
              QStringLiteral("<stamp>: Query Performance Test completed - Elapsed time # sec."));
    EXPECT_FALSE(figures.ResultOpen); // the closing step closed the last result
    EXPECT_EQ(h.recorder.LastRecord().spans.size(), 25u * 11u);
    EXPECT_EQ(h.recorder.LastRecord().run.test, QStringLiteral("Query Performance Test"));

    // Append and insert add their records in batches of 250.
    struct Add {
        TQueryJob job;
        const char* name;
        int count;
    };
    int rows = 0;
    for (const Add& a : {Add{kAppendTest, "Live Append Test", 251}, Add{kInsertTest, "SQL Insert Test", 300}}) {
        SCOPED_TRACE(a.name);
        figures = h.run(a.job, a.count);
        rows += a.count;
        ASSERT_FALSE(figures.Failed) << figures.ErrorText.toStdString();
        EXPECT_EQ(figures.RecordCount, a.count);
        EXPECT_EQ(h.ops.TableRecordCount(QStringLiteral("ATable")), rows);
        EXPECT_EQ(
            host.statusTexts,
            QStringList({QStringLiteral(" ATable: %1 executing - 250 records processed").arg(QLatin1String(a.name)),
                         QStringLiteral(" ATable: %1 executing - %2 records processed")
                             .arg(QLatin1String(a.name))
                             .arg(a.count)}));
        ASSERT_EQ(host.logLines.size(), 3);
        EXPECT_EQ(host.logLines[0], QStringLiteral("[ %1 ]").arg(QLatin1String(a.name)));
        EXPECT_EQ(host.logLines[1], QStringLiteral("  Database: %1/tarnwick.sqlite3 (embedded)").arg(data.path()));
        expectStamped(host.logLines[2], QStringLiteral("Execution time %1 sec - %2 records processed.")
                                            .arg(FormatFloat(QStringLiteral("#,#0.000"), figures.ExecTime / 1000.0))
                                            .arg(a.count));
        EXPECT_TRUE(host.testLines.isEmpty());
        // The preparation, then one span per batch of 250 with the records it added.
        expectRecord(h, QLatin1String(a.name), true,
                     {{a.job == kAppendTest ? QStringLiteral("Append") : QStringLiteral("Insert"),
                       QStringLiteral("pbb"),
                       {0, 250, a.count - 250}}});
    }

    // The traversals: ten passes each, the Test Center emptied at the end.
    for (TQueryJob job : {kPlainTraversal, kExtTraversal}) {
        const QString name =
            job == kPlainTraversal ? QStringLiteral("Plain Traversal Test") : QStringLiteral("Extended Traversal Test");
        SCOPED_TRACE(name.toStdString());
        figures = h.run(job, rows);
        ASSERT_FALSE(figures.Failed) << figures.ErrorText.toStdString();
        EXPECT_EQ(figures.RecordCount, rows);
        ASSERT_EQ(host.logLines.size(), 14);
        EXPECT_EQ(host.logLines[0], QStringLiteral("[ %1 ]").arg(name));
        EXPECT_EQ(host.logLines[1], QStringLiteral("  Database: %1/tarnwick.sqlite3 (embedded)").arg(data.path()));
        EXPECT_EQ(maskedSeconds(host.logLines[2]), QStringLiteral("  Prepare time: # sec"));
        for (int pass = 1; pass <= 10; ++pass) {
            EXPECT_EQ(maskedSeconds(host.logLines[pass + 2]),
                      QStringLiteral("  Traversal time loop %1: # sec").arg(pass));
            EXPECT_EQ(host.statusTexts[pass - 1],
                      QStringLiteral(" ATable: %1 executing - loop %2").arg(name).arg(pass));
        }
        EXPECT_EQ(maskedSeconds(host.logLines[13]),
                  QStringLiteral("<stamp>: Avg. traversal time # sec - %1 records processed.").arg(rows));
        EXPECT_TRUE(host.testLinesCleared);
        EXPECT_TRUE(host.testLines.isEmpty());
        std::vector<int64_t> walked(11, rows);
        walked[0] = 0;
        expectRecord(h, name, true, {{QStringLiteral("Traversal"), QStringLiteral("p") + repeated(u's', 10), walked}});
        EXPECT_EQ(h.recorder.LastRecord().run.parameters.value(QStringLiteral("passes")).toInt(), 10);
    }

    // Update and delete: one statement over every row.
    for (TQueryJob job : {kUpdateTest, kDeleteTest}) {
        const QString name = job == kUpdateTest ? QStringLiteral("SQL Update Test") : QStringLiteral("SQL Delete Test");
        SCOPED_TRACE(name.toStdString());
        figures = h.run(job, rows);
        ASSERT_FALSE(figures.Failed) << figures.ErrorText.toStdString();
        EXPECT_EQ(figures.RecordCount, rows);
        EXPECT_EQ(host.statusTexts, QStringList{QStringLiteral(" ATable: %1 executing...").arg(name)});
        ASSERT_EQ(host.logLines.size(), 3);
        EXPECT_EQ(host.logLines[0], QStringLiteral("[ %1 ]").arg(name));
        EXPECT_EQ(host.logLines[1], QStringLiteral("  Database: %1/tarnwick.sqlite3 (embedded)").arg(data.path()));
        EXPECT_EQ(maskedSeconds(host.logLines[2]),
                  QStringLiteral("<stamp>: Execution time # sec - %1 records processed.").arg(rows));
        expectRecord(
            h, name, true,
            {{job == kUpdateTest ? QStringLiteral("Update") : QStringLiteral("Delete"), QStringLiteral("e"), {rows}}});
    }
    EXPECT_EQ(h.ops.TableRecordCount(QStringLiteral("ATable")), 0);

    // Run SQL: a SELECT keeps its result open for the SQL Center.
    h.statements.Load(QStringLiteral("select * from Table1"));
    figures = h.run(qjRunSQL);
    ASSERT_FALSE(figures.Failed) << figures.ErrorText.toStdString();
    EXPECT_TRUE(figures.ResultOpen);
    EXPECT_EQ(figures.RecordCount, h.ops.TableRecordCount(QStringLiteral("Table1")));
    EXPECT_EQ(host.statusTexts, QStringList{QStringLiteral(" Query executing...")});
    ASSERT_EQ(host.logLines.size(), 5);
    EXPECT_EQ(host.logLines.mid(0, 4),
              QStringList({QStringLiteral("[ Query ]"), QString(), QStringLiteral("select * from Table1"), QString()}));
    EXPECT_EQ(maskedSeconds(host.logLines[4]),
              QStringLiteral("<stamp>: DBISAMQuery.Open returned %1 records in # sec.").arg(figures.RecordCount));
    // The statement's kind and mode are kept, never its text.
    expectRecord(h, QStringLiteral("Run SQL"), true,
                 {{QStringLiteral("Run SQL"), QStringLiteral("po"), {0, figures.RecordCount}}});
    EXPECT_EQ(h.recorder.LastRecord().run.parameters,
              QJsonObject({{QStringLiteral("statement_kind"), QStringLiteral("Select")},
                           {QStringLiteral("script_mode"), false}}));

    // Run SQL of a script whose second statement fails: the question is asked, and "No" goes on.
    host.scriptMode = true;
    host.abortAnswers = {false};
    h.statements.Load(QStringLiteral("insert into ATable (SField1) values ('a');\n"
                                     "insert into NoSuchTable (x) values (1);\n"
                                     "insert into ATable (SField1) values ('b');"));
    figures = h.run(qjRunSQL);
    ASSERT_FALSE(figures.Failed) << figures.ErrorText.toStdString();
    EXPECT_EQ(host.questions.size(), 1);
    EXPECT_EQ(figures.RecordCount, 2);
    EXPECT_EQ(h.ops.TableRecordCount(QStringLiteral("ATable")), 2);
    ASSERT_EQ(host.logLines.size(), 2);
    EXPECT_EQ(host.logLines[0], QStringLiteral("[ Script ]"));
    EXPECT_EQ(maskedSeconds(host.logLines[1]),
              QStringLiteral("<stamp>: DBISAMQuery.ExecSQLScript executed in # sec - 2 records processed."));
    expectRecord(h, QStringLiteral("Run SQL"), true, {{QStringLiteral("Run SQL"), QStringLiteral("e"), {2}}});

    // A failing statement: the interrupted line, the error reported, and the job failed.
    host.scriptMode = false;
    figures = h.run(kUpdateTest, 2);
    EXPECT_FALSE(figures.Failed);
    h.exec(QStringLiteral("DROP TABLE ATable"));
    figures = h.run(kDeleteTest, 2);
    EXPECT_TRUE(figures.Failed);
    EXPECT_EQ(host.errors.size(), 1);
    EXPECT_EQ(figures.ErrorText, host.errors.value(0));
    EXPECT_EQ(maskedSeconds(host.logLines.last()),
              QStringLiteral("<stamp>: The query was interrupted by an execution error."));
    expectRecord(h, QStringLiteral("SQL Delete Test"), false, {});

    // Every run left its record and its CSV in the Log folder, all of them readable.
    const std::vector<TStoredRun> stored = ListStoredRuns(h.logFolder);
    EXPECT_EQ(stored.size(), 12u);
    for (const TStoredRun& run : stored) {
        EXPECT_TRUE(run.readable) << run.error.toStdString();
        EXPECT_TRUE(QFile::exists(RunCsvFileName(run.fileName)));
    }
    EXPECT_TRUE(h.recordFailures.isEmpty());
}

// A Log folder that cannot be written: each run's log and figures are as they would be, and the window
// says once, after the first run, that the record could not be written.
TEST_F(JobHost, ARecordThatCannotBeWrittenIsReportedOnceAndTheRunGoesOn)
{
    TMainForm& f = Start();
    // A file where the Log folder should be: nothing can be made below it, whoever runs the test.
    const QString blocked = f.DatabasePath + QStringLiteral("/NotAFolder");
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    f.LogFolder = blocked + QStringLiteral("/Log/");
    dialogs.boxAnswers = {mbOK};
    for (int run = 1; run <= 2; ++run) {
        SqlPage(f).memo()->setPlainText(QStringLiteral("select 1"));
        RunJob("ac_DataRunSQL");
        EXPECT_FALSE(f.JobFailed);
        EXPECT_TRUE(LogPage(f).memo()->toPlainText().split(u'\n').last().contains(
            QLatin1String(".Open returned 1 records in ")));
    }
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].type, TMsgType::Warning);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith(
        QStringLiteral("The run's record cannot be written to %1").arg(QDir::toNativeSeparators(f.LogFolder))))
        << dialogs.boxes[0].text.toStdString();
}

// The same job from the window's Test Center and through a host without a window gives the same lines.
TEST_F(JobHost, TheWindowShowsWhatAWindowlessHostIsGiven)
{
    TMainForm& f = Start();
    Headless h(f.DatabasePath);
    h.exec(SqliteContext().createATable());

    struct Case {
        const char* action;
        TQueryJob job;
        const char* count; // answered to the record-count question, if any
    };
    for (const Case& c :
         {Case{"ac_TestsInsertTest", kInsertTest, "260"}, Case{"ac_TestsPlainTraversal", kPlainTraversal, nullptr}}) {
        SCOPED_TRACE(c.action);
        LogPage(f).memo()->clear();
        TestPage(f).memo()->clear();
        if (c.count)
            dialogs.inputAnswers.push_back([count = QLatin1String(c.count)](TInputDlg& d) {
                d.Edit1->setText(count);
                return true;
            });
        QStringList windowTestLines;
        QMetaObject::Connection watch = QObject::connect(TestPage(f).memo(), &QPlainTextEdit::textChanged, [&] {
            const QString text = TestPage(f).memo()->toPlainText();
            if (!text.isEmpty())
                windowTestLines = text.split(u'\n');
        });
        RunJob(c.action);
        QObject::disconnect(watch);
        ASSERT_FALSE(f.JobFailed);
        const QStringList windowLog = LogPage(f).memo()->toPlainText().split(u'\n');
        ASSERT_EQ(windowLog.size(), c.job == kInsertTest ? 3 : 14);
        const int windowCount = f.Statement().RecordCount;

        const TJobFigures figures = h.run(c.job, c.count ? QString::fromLatin1(c.count).toInt() : windowCount);
        ASSERT_FALSE(figures.Failed) << figures.ErrorText.toStdString();
        EXPECT_EQ(masked(h.host.logLines), masked(windowLog));
        if (c.job == kPlainTraversal) {
            // Every pass line shown while the test ran; the window's pane was emptied at the end, as the host's.
            QStringList passes;
            for (int pass = 1; pass <= 10; ++pass)
                passes << QStringLiteral("Traversal time loop %1: # sec").arg(pass);
            EXPECT_EQ(masked(windowTestLines), passes);
            EXPECT_TRUE(h.host.testLinesCleared);
            EXPECT_TRUE(TestPage(f).memo()->toPlainText().isEmpty());
            // Both walked every record the window's insert and the host's insert added.
            EXPECT_EQ(figures.RecordCount, windowCount);
        } else {
            EXPECT_EQ(figures.RecordCount, windowCount);
        }
    }
}

} // namespace
