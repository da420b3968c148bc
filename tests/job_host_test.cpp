// The jobs run without a window: each job's body runs on the worker thread against a host that only records
// what it is given, on a real SQLite back-end. The lines and figures are those the window shows for the same
// work.
#include "benchmarks/TestJobs.h"
#include "db/DataSet.h"
#include "engines/EngineBackEnd.h"
#include "engines/EngineOperations.h"
#include "query/Job.h"
#include "query/JobHost.h"
#include "query/QueryThread.h"
#include "query/StatementState.h"
#include "query/Statements.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "support/EngineContext.h"
#include "support/WindowFixture.h"
#include "ui/InpDlg.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <mutex>

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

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
    void StatementPrepared(const QString&) override {}
    void StatementUnprepared() override {}
    void ClearStatus() override {}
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
    void ResultShown() override {}
    void ReportError(const Exception& e) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        errors << e.Message;
    }
    void MarkFailed() override {}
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
    explicit Headless(const QString& folder) : engine(SqliteContext().open(folder))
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

class JobHost : public WindowFixture {};

TEST_F(JobHost, EveryJobRunsOnItsEngineWithoutAWindow)
{
    EnsureApplication();
    TempFolder data;
    Headless h(data.path());
    RecordingHost& host = h.host;

    // Create Test Data: the table script, then the six data scripts.
    TJobFigures figures = h.run(qjCreateTestData);
    ASSERT_FALSE(figures.Failed) << figures.ErrorText.toStdString();
    EXPECT_TRUE(host.errors.isEmpty());
    ASSERT_EQ(host.logLines.size(), 9);
    EXPECT_EQ(host.logLines[0], QStringLiteral("[ Create Test Data ]"));
    EXPECT_EQ(host.logLines[1], QStringLiteral("  ATable created - 0 records"));
    ASSERT_EQ(host.testLines.size(), 9);
    EXPECT_EQ(host.testLines[0], QStringLiteral("ATable created - 0 records"));
    int total = 0;
    for (int j = 1; j <= 6; ++j) {
        const int n = h.ops.TableRecordCount(QStringLiteral("Table%1").arg(j));
        EXPECT_GT(n, 0);
        total += n;
        EXPECT_EQ(host.testLines[j], QStringLiteral("Table%1 created - %2 records").arg(j).arg(n));
        EXPECT_EQ(host.logLines[j + 1], QStringLiteral("  Table%1 created - %2 records").arg(j).arg(n));
    }
    EXPECT_EQ(host.testLines[7], QString());
    EXPECT_EQ(host.testLines[8], QStringLiteral("Test tables generated in %1 sec - %2 records processed.")
                                     .arg(FormatFloat(QStringLiteral("#,0"), figures.ExecTime / 1000.0))
                                     .arg(total));
    expectStamped(host.logLines[8], QStringLiteral("Test tables generated in %1 sec - %2 records processed.")
                                        .arg(FormatFloat(QStringLiteral("#,#0.000"), figures.ExecTime / 1000.0))
                                        .arg(total));
    EXPECT_TRUE(host.statusTexts.last().startsWith(QLatin1String(" Table6: INSERT transactions executing - ")));

    // The Query Performance Test: 25 queries, one summary line each in the Test Center.
    figures = h.run(qjQueryTest, h.ops.TableRecordCount(QStringLiteral("Table1")));
    ASSERT_FALSE(figures.Failed) << figures.ErrorText.toStdString();
    EXPECT_EQ(host.logLines.first(), QStringLiteral("Query Performance Benchmarks - %1").arg(h.engine->Title()));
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

    // Append and insert add their records in batches of 250.
    struct Add {
        TQueryJob job;
        const char* name;
        int count;
    };
    int rows = 0;
    for (const Add& a : {Add{qjAppendTest, "Live Append Test", 251}, Add{qjInsertTest, "SQL Insert Test", 300}}) {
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
        ASSERT_EQ(host.logLines.size(), 2);
        EXPECT_EQ(host.logLines[0], QStringLiteral("[ %1 ]").arg(QLatin1String(a.name)));
        expectStamped(host.logLines[1], QStringLiteral("Execution time %1 sec - %2 records processed.")
                                            .arg(FormatFloat(QStringLiteral("#,#0.000"), figures.ExecTime / 1000.0))
                                            .arg(a.count));
        EXPECT_TRUE(host.testLines.isEmpty());
    }

    // The traversals: ten passes each, the Test Center emptied at the end.
    for (TQueryJob job : {qjPlainTraversal, qjExtTraversal}) {
        const QString name = job == qjPlainTraversal ? QStringLiteral("Plain Traversal Test")
                                                     : QStringLiteral("Extended Traversal Test");
        SCOPED_TRACE(name.toStdString());
        figures = h.run(job, rows);
        ASSERT_FALSE(figures.Failed) << figures.ErrorText.toStdString();
        EXPECT_EQ(figures.RecordCount, rows);
        ASSERT_EQ(host.logLines.size(), 13);
        EXPECT_EQ(host.logLines[0], QStringLiteral("[ %1 ]").arg(name));
        EXPECT_EQ(maskedSeconds(host.logLines[1]), QStringLiteral("  Prepare time: # sec"));
        for (int pass = 1; pass <= 10; ++pass) {
            EXPECT_EQ(maskedSeconds(host.logLines[pass + 1]),
                      QStringLiteral("  Traversal time loop %1: # sec").arg(pass));
            EXPECT_EQ(host.statusTexts[pass - 1],
                      QStringLiteral(" ATable: %1 executing - loop %2").arg(name).arg(pass));
        }
        EXPECT_EQ(maskedSeconds(host.logLines[12]),
                  QStringLiteral("<stamp>: Avg. traversal time # sec - %1 records processed.").arg(rows));
        EXPECT_TRUE(host.testLinesCleared);
        EXPECT_TRUE(host.testLines.isEmpty());
    }

    // Update and delete: one statement over every row.
    for (TQueryJob job : {qjUpdateTest, qjDeleteTest}) {
        const QString name =
            job == qjUpdateTest ? QStringLiteral("SQL Update Test") : QStringLiteral("SQL Delete Test");
        SCOPED_TRACE(name.toStdString());
        figures = h.run(job, rows);
        ASSERT_FALSE(figures.Failed) << figures.ErrorText.toStdString();
        EXPECT_EQ(figures.RecordCount, rows);
        EXPECT_EQ(host.statusTexts, QStringList{QStringLiteral(" ATable: %1 executing...").arg(name)});
        ASSERT_EQ(host.logLines.size(), 2);
        EXPECT_EQ(host.logLines[0], QStringLiteral("[ %1 ]").arg(name));
        EXPECT_EQ(maskedSeconds(host.logLines[1]),
                  QStringLiteral("<stamp>: Execution time # sec - %1 records processed.").arg(rows));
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

    // A failing statement: the interrupted line, the error reported, and the job failed.
    host.scriptMode = false;
    figures = h.run(qjUpdateTest, 2);
    EXPECT_FALSE(figures.Failed);
    h.exec(QStringLiteral("DROP TABLE ATable"));
    figures = h.run(qjDeleteTest, 2);
    EXPECT_TRUE(figures.Failed);
    EXPECT_EQ(host.errors.size(), 1);
    EXPECT_EQ(figures.ErrorText, host.errors.value(0));
    EXPECT_EQ(maskedSeconds(host.logLines.last()),
              QStringLiteral("<stamp>: The query was interrupted by an execution error."));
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
         {Case{"ac_TestsInsertTest", qjInsertTest, "260"}, Case{"ac_TestsPlainTraversal", qjPlainTraversal, nullptr}}) {
        SCOPED_TRACE(c.action);
        f.LogMemo->clear();
        f.TestMemo->clear();
        if (c.count)
            dialogs.inputAnswers.push_back([count = QLatin1String(c.count)](TInputDlg& d) {
                d.Edit1->setText(count);
                return true;
            });
        QStringList windowTestLines;
        QMetaObject::Connection watch = QObject::connect(f.TestMemo, &QPlainTextEdit::textChanged, [&] {
            const QString text = f.TestMemo->toPlainText();
            if (!text.isEmpty())
                windowTestLines = text.split(u'\n');
        });
        RunJob(c.action);
        QObject::disconnect(watch);
        ASSERT_FALSE(f.JobFailed);
        const QStringList windowLog = f.LogMemo->toPlainText().split(u'\n');
        ASSERT_EQ(windowLog.size(), c.job == qjInsertTest ? 2 : 13);
        const int windowCount = f.RecordCount;

        const TJobFigures figures = h.run(c.job, c.count ? QString::fromLatin1(c.count).toInt() : windowCount);
        ASSERT_FALSE(figures.Failed) << figures.ErrorText.toStdString();
        EXPECT_EQ(masked(h.host.logLines), masked(windowLog));
        if (c.job == qjPlainTraversal) {
            // Every pass line shown while the test ran; the window's pane was emptied at the end, as the host's.
            QStringList passes;
            for (int pass = 1; pass <= 10; ++pass)
                passes << QStringLiteral("Traversal time loop %1: # sec").arg(pass);
            EXPECT_EQ(masked(windowTestLines), passes);
            EXPECT_TRUE(h.host.testLinesCleared);
            EXPECT_TRUE(f.TestMemo->toPlainText().isEmpty());
            // Both walked every record the window's insert and the host's insert added.
            EXPECT_EQ(figures.RecordCount, windowCount);
        } else {
            EXPECT_EQ(figures.RecordCount, windowCount);
        }
    }
}

} // namespace
