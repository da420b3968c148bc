// Long work through the real window on every engine: Stop in the middle of Create Test Data, an insert of
// 100000 records, a traversal and a Run SQL that would never end; the question when the window closes during
// a job; the progress bar and the elapsed time; and the refusals that name the running job.
#include "db/DataSet.h"
#include "engines/EngineBackEnd.h"
#include "jobs/QueryThread.h"
#include "support/EngineEnvironment.h"
#include "support/WindowFixture.h"
#include "window/InpDlg.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTableView>

#include <functional>
#include <vector>

void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// Calls back when the watched widget shows.
class ShowWatcher : public QObject {
public:
    ShowWatcher(QWidget* w, std::function<void()> onShow) : onShow_(std::move(onShow)) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            onShow_();
        return false;
    }

private:
    std::function<void()> onShow_;
};

const QRegularExpression
    kStoppedWithCount(QStringLiteral("^Stopped by the user\\. The committed batches hold (\\d+) records\\.$"));

class JobStop : public WindowFixture, public ::testing::WithParamInterface<EngineContext> {
protected:
    TMainForm& StartOnEngine()
    {
        TMainForm& f = Start();
        PickEngine(GetParam());
        EXPECT_EQ(f.CurrentEngine()->Name, GetParam().backEndName);
        QObject::connect(WindowFrame(f).progressBar(), &QProgressBar::valueChanged, [this](int v) {
            if (v > 0)
                progressed = true;
        });
        return f;
    }

    QString scripts() const { return appFolder() + QStringLiteral("SQL/AppScripts/"); }
    QString testFolder() const
    {
        return appFolder() + QStringLiteral("Data/") + QLatin1String(GetParam().engine->Folder);
    }

    static QStringList lines(const QPlainTextEdit* memo)
    {
        return memo->document()->isEmpty() ? QStringList() : memo->toPlainText().split(QLatin1Char('\n'));
    }

    // Serves the window until the running job has shown progress past its start.
    void WaitForProgress()
    {
        progressed = false;
        while (!progressed && form->QueryThread)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        ASSERT_TRUE(form->Busy) << "the job ended before it showed progress";
    }

    // Stop, as the tool bar button gives it, then the end of the job.
    void StopAndWait()
    {
        ASSERT_TRUE(Action(*form, "ac_TestsStop")->isEnabled());
        Action(*form, "ac_TestsStop")->trigger();
        WaitForJob();
    }

    // The window after a stopped job: failed without an error box, unlocked, Stop disabled, no progress.
    void ExpectStoppedAndUnlocked(size_t boxesBefore)
    {
        TMainForm& f = *form;
        EXPECT_FALSE(f.Busy);
        EXPECT_TRUE(f.JobFailed);
        EXPECT_EQ(dialogs.boxes.size(), boxesBefore) << "a stop shows no error";
        EXPECT_FALSE(SqlPage(f).memo()->isReadOnly());
        EXPECT_FALSE(Action(f, "ac_TestsStop")->isEnabled());
        EXPECT_TRUE(WindowFrame(f).progressBar()->isHidden());
        EXPECT_TRUE(WindowFrame(f).elapsedLabel()->isHidden());
        f.RefreshCommands();
        EXPECT_TRUE(WindowFrame(f).statusPanel(0)->text().contains(QStringLiteral("Stopped by the user.")))
            << WindowFrame(f).statusPanel(0)->text().toStdString();
    }

    // Stops the job at its first progress and checks the window after it; returns the count of records the
    // stop line gives for the committed batches (-1 when the line is not there).
    int StopAtProgressAndTakeCount()
    {
        WaitForProgress();
        const size_t boxes = dialogs.boxes.size();
        StopAndWait();
        ExpectStoppedAndUnlocked(boxes);
        const QRegularExpressionMatch m = kStoppedWithCount.match(lines(TestPage(*form).memo()).last());
        if (!m.hasMatch()) {
            ADD_FAILURE() << "no stop line with a count: " << TestPage(*form).memo()->toPlainText().toStdString();
            return -1;
        }
        ExpectLastLogLine(m.captured(0));
        return m.captured(1).toInt();
    }

    // The last log line: the stamp, then the text.
    void ExpectLastLogLine(const QString& text)
    {
        const QStringList log = lines(LogPage(*form).memo());
        ASSERT_FALSE(log.isEmpty());
        EXPECT_TRUE(log.last().endsWith(QStringLiteral(": ") + text)) << log.last().toStdString();
    }

    // The test tables, empty: Create Test Data with every data script emptied; keep: the scripts come back.
    void CreateEmptyTables(bool keepScripts)
    {
        std::vector<QByteArray> dataScripts;
        for (int j = 1; j <= 6; ++j) {
            QFile script(scripts() + QStringLiteral("Table%1.SQL").arg(j));
            ASSERT_TRUE(script.open(QIODevice::ReadWrite));
            dataScripts.push_back(script.readAll());
            script.resize(0);
        }
        RunJob("ac_TestsCreateTestdata");
        ASSERT_FALSE(form->JobFailed);
        for (int j = 1; keepScripts && j <= 6; ++j) {
            QFile script(scripts() + QStringLiteral("Table%1.SQL").arg(j));
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(dataScripts[size_t(j - 1)]);
        }
    }

    int CountIn(const QString& table)
    {
        const QString saved = form->DatabasePath;
        form->SelectDatabase(testFolder());
        int n = -1;
        form->Guarded([&] { n = form->TableRecordCount(table); });
        form->SelectDatabase(saved);
        return n;
    }

    void AnswerRecordCount(int count)
    {
        dialogs.inputAnswers.push_back([count](TInputDlg& d) {
            d.Edit1->setText(QString::number(count));
            return true;
        });
    }

    bool progressed = false;
};

// Every kind of long work stops in the middle: the batches committed stay and the line counts them, the batch
// in flight is gone, and the window is unlocked with the line in the Test Center and the log.
TEST_P(JobStop, StopEndsCreateTestDataInsertTraversalAndRunSQL)
{
    TMainForm& f = StartOnEngine();

    CreateEmptyTables(true);

    {
        SCOPED_TRACE("SQL Insert Test of 100000 records");
        AnswerRecordCount(100000);
        Trigger("ac_TestsInsertTest");
        const int kept = StopAtProgressAndTakeCount();
        EXPECT_GT(kept, 0);
        EXPECT_LT(kept, 100000);
        EXPECT_EQ(kept % 250, 0);
        EXPECT_EQ(CountIn(QStringLiteral("ATable")), kept) << "the committed batches stay, the one in flight goes";
    }

    {
        SCOPED_TRACE("Plain Traversal Test");
        // The stop comes as the second pass opens its result, on the worker itself.
        int opens = 0;
        const auto afterOpen = f.MainDataSet()->AfterOpen;
        f.MainDataSet()->AfterOpen = [&](TDataSet* ds) {
            afterOpen(ds);
            if (++opens == 2)
                f.QueryThread->Run().RequestStop();
        };
        const size_t boxes = dialogs.boxes.size();
        RunJob("ac_TestsPlainTraversal");
        f.MainDataSet()->AfterOpen = afterOpen;
        ExpectStoppedAndUnlocked(boxes);
        EXPECT_EQ(lines(TestPage(f).memo()), QStringList{QStringLiteral("Stopped by the user.")});
        ExpectLastLogLine(QStringLiteral("Stopped by the user."));
        const QString log = LogPage(f).memo()->toPlainText();
        EXPECT_TRUE(log.contains(QStringLiteral("Traversal time loop 1:")));
        EXPECT_FALSE(log.contains(QStringLiteral("Traversal time loop 2:")));
    }

    {
        SCOPED_TRACE("Run SQL of a SELECT that never ends");
        SqlPage(f).memo()->setPlainText(GetParam().endlessSelect);
        const size_t boxes = dialogs.boxes.size();
        const QString testPane = TestPage(f).memo()->toPlainText();
        Trigger("ac_DataRunSQL");
        ASSERT_TRUE(f.Busy);
        StopAndWait(); // at once: the request is repeated until the engine call has begun and ends
        ExpectStoppedAndUnlocked(boxes);
        ExpectLastLogLine(QStringLiteral("Stopped by the user."));
        EXPECT_EQ(TestPage(f).memo()->toPlainText(), testPane) << "Run SQL leaves the Test Center alone";
        EXPECT_TRUE(SqlPage(f).grid()->isHidden());
        // The connection works on: the same window runs the next statement.
        SqlPage(f).memo()->setPlainText(QStringLiteral("SELECT * FROM ATable"));
        Trigger("ac_DataRunSQL");
        WaitForJob();
        EXPECT_FALSE(f.JobFailed);
    }

    {
        SCOPED_TRACE("Create Test Data");
        Trigger("ac_TestsCreateTestdata");
        const int kept = StopAtProgressAndTakeCount();
        int inTables = 0;
        for (int j = 1; j <= 6; ++j)
            inTables += std::max(0, CountIn(QStringLiteral("Table%1").arg(j)));
        EXPECT_EQ(inTables, kept) << "the committed batches stay, the one in flight goes";
        EXPECT_LT(inTables, 50256);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, JobStop, ::testing::ValuesIn(AllEngines()), SlotName());

class JobManners : public JobStop {};

// Closing during a job asks; No keeps the job running, Yes stops it and the window closes. Meanwhile other
// commands say which job runs, and the progress bar counts the records with the elapsed time beside it.
TEST_P(JobManners, CloseAsksRefusalsNameTheJobAndProgressShows)
{
    TMainForm& f = StartOnEngine();
    CreateEmptyTables(false);
    // The last result's figures are shown now; a new job clears them at its start.
    AnswerRecordCount(300);
    RunJob("ac_TestsInsertTest");
    f.RefreshCommands();
    ASSERT_TRUE(WindowFrame(f).statusPanel(1)->isVisibleTo(&f));

    std::vector<std::pair<int, int>> ranges;
    bool staleFigures = false;
    ShowWatcher watcher(WindowFrame(f).progressBar(), [&] {
        ranges.emplace_back(WindowFrame(f).progressBar()->minimum(), WindowFrame(f).progressBar()->maximum());
        staleFigures = staleFigures || WindowFrame(f).statusPanel(1)->isVisibleTo(&f)
                       || WindowFrame(f).statusPanel(2)->isVisibleTo(&f);
    });
    int lastValue = -1;
    QObject::connect(WindowFrame(f).progressBar(), &QProgressBar::valueChanged, [&](int v) { lastValue = v; });

    AnswerRecordCount(100000);
    Trigger("ac_TestsInsertTest");
    WaitForProgress();
    EXPECT_FALSE(staleFigures);
    // A resize while the job runs shows no figures of the statements it runs either.
    f.resize(f.width() + 50, f.height());
    Pump();
    EXPECT_FALSE(WindowFrame(f).statusPanel(1)->isVisibleTo(&f));
    EXPECT_FALSE(WindowFrame(f).statusPanel(2)->isVisibleTo(&f));
    EXPECT_TRUE(WindowFrame(f).progressBar()->isVisibleTo(&f));
    EXPECT_TRUE(WindowFrame(f).elapsedLabel()->isVisibleTo(&f));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d+:\\d\\d $")).match(WindowFrame(f).elapsedLabel()->text()).hasMatch())
        << WindowFrame(f).elapsedLabel()->text().toStdString();

    // Refused while the job runs, each naming it.
    for (const char* action : {"ac_FileNewSQL", "ac_DataDatabase", "ac_TestsUpdateTest", "ac_DataRequestLive"}) {
        SCOPED_TRACE(action);
        const size_t boxes = dialogs.boxes.size();
        form->findChild<QAction*>(QLatin1String(action))->trigger();
        ASSERT_EQ(dialogs.boxes.size(), boxes + 1);
        EXPECT_EQ(dialogs.boxes.back().text, QStringLiteral("SQL Insert Test\r\nis executing in another thread."));
    }

    // No: the job goes on.
    dialogs.boxAnswers = {mbNo};
    EXPECT_FALSE(f.close());
    ASSERT_FALSE(dialogs.boxes.empty());
    EXPECT_EQ(dialogs.boxes.back().type, TMsgType::Confirmation);
    EXPECT_EQ(dialogs.boxes.back().buttons, mbYes | mbNo);
    EXPECT_EQ(dialogs.boxes.back().text, QStringLiteral("A test is running. Stop it and exit?"));
    EXPECT_TRUE(f.Busy);
    WaitForProgress();

    // Yes: the job stops, then the window closes.
    dialogs.boxAnswers = {mbYes};
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(f.Busy);
    EXPECT_EQ(f.QueryThread, nullptr);
    EXPECT_TRUE(kStoppedWithCount.match(lines(LogPage(f).memo()).last().section(QStringLiteral(": "), 1)).hasMatch())
        << lines(LogPage(f).memo()).last().toStdString();
    EXPECT_TRUE(dialogs.AllUsed());
    ASSERT_FALSE(ranges.empty());
    EXPECT_EQ(ranges.back(), std::make_pair(0, 100000)) << "the records to insert";
    EXPECT_GT(lastValue, 0);
    EXPECT_TRUE(WindowFrame(f).progressBar()->isHidden());
}

// The bar's range follows the job: records, passes, or a busy bar; a finished job leaves it full, then it goes.
// Escape stops a job.
TEST_P(JobManners, ProgressRangesAndEnd)
{
    TMainForm& f = StartOnEngine();
    // Create Test Data's steps are the scripts' lines, whichever of LF, CR LF or CR ends them: four lines of
    // Table1's script with all three and no end after the last.
    QStringList table1;
    {
        QFile script(scripts() + QStringLiteral("Table1.SQL"));
        ASSERT_TRUE(script.open(QIODevice::ReadOnly));
        table1 = QString::fromUtf8(script.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))).mid(0, 4);
    }
    CreateEmptyTables(false);
    {
        QFile script(scripts() + QStringLiteral("Table1.SQL"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write((table1[0] + "\r\n" + table1[1] + "\r" + table1[2] + "\n" + table1[3]).toUtf8());
    }
    QFile tablesScript(scripts() + f.EngineFolderName + QStringLiteral("/Tables.SQL"));
    ASSERT_TRUE(tablesScript.open(QIODevice::ReadOnly));
    // The job's lines: every line end ends one, blank lines included; the end of the last line ends none.
    QStringList tableLines =
        QString::fromUtf8(tablesScript.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (tableLines.last().isEmpty())
        tableLines.removeLast();
    const int scriptLines = int(tableLines.size()) + 4;
    std::vector<std::pair<int, int>> ranges;
    ShowWatcher watcher(WindowFrame(f).progressBar(), [&] {
        ranges.emplace_back(WindowFrame(f).progressBar()->minimum(), WindowFrame(f).progressBar()->maximum());
    });
    int lastValue = -1;
    QObject::connect(WindowFrame(f).progressBar(), &QProgressBar::valueChanged, [&](int v) { lastValue = v; });
    struct Case {
        const char* action;
        int records; // answered to the count question; 0 for none
        std::pair<int, int> range;
        int end; // the last value shown; -1 for a busy bar
    };
    const Case cases[] = {{"ac_TestsInsertTest", 600, {0, 600}, 600},
                          {"ac_TestsPlainTraversal", 0, {0, 10}, 10},
                          {"ac_TestsUpdateTest", 0, {0, 0}, -1},
                          {"ac_TestsCreateTestdata", 0, {0, scriptLines}, scriptLines}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        ranges.clear();
        lastValue = -1;
        if (c.records > 0)
            AnswerRecordCount(c.records);
        RunJob(c.action);
        EXPECT_FALSE(f.JobFailed);
        ASSERT_FALSE(ranges.empty());
        EXPECT_EQ(ranges.front(), c.range);
        if (c.end >= 0) {
            EXPECT_EQ(lastValue, c.end);
        }
        EXPECT_TRUE(WindowFrame(f).progressBar()->isHidden());
        EXPECT_TRUE(WindowFrame(f).elapsedLabel()->isHidden());
        EXPECT_FALSE(Action(f, "ac_TestsStop")->isEnabled());
    }

    // Escape while a job runs (and nothing prints) is Stop.
    AnswerRecordCount(100000);
    Trigger("ac_TestsInsertTest");
    WaitForProgress();
    EXPECT_TRUE(f.FormKeyDown(Qt::Key_Escape));
    WaitForJob();
    EXPECT_TRUE(kStoppedWithCount.match(lines(TestPage(f).memo()).last()).hasMatch())
        << lines(TestPage(f).memo()).last().toStdString();
    EXPECT_FALSE(f.FormKeyDown(Qt::Key_Escape)) << "no job: Escape is left to the focused control";
}

// Run SQL on a text it cannot run says why instead of staying silent.
TEST_P(JobManners, RunSQLSaysWhyItCannotRunAText)
{
    TMainForm& f = StartOnEngine();
    const QString cannot = QStringLiteral(
        "Run SQL cannot run this text: it must begin with SELECT, INSERT, UPDATE, DELETE, ALTER, CREATE or DROP.");
    const std::pair<QString, QString> cases[] = {
        {QString(), QStringLiteral("There is no SQL to run.")},
        {QStringLiteral("  \n\t"), QStringLiteral("There is no SQL to run.")},
        {QStringLiteral("-- a note\n/* and\n another */\n"), QStringLiteral("There is no SQL to run.")},
        {QStringLiteral("PRAGMA user_version"), cannot},
        {QStringLiteral("selectx 1"), cannot}};
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text.toStdString());
        SqlPage(f).memo()->setPlainText(text);
        const size_t boxes = dialogs.boxes.size();
        const QString log = LogPage(f).memo()->toPlainText();
        Trigger("ac_DataRunSQL");
        EXPECT_FALSE(f.Busy);
        EXPECT_EQ(dialogs.boxes.size(), boxes);
        EXPECT_EQ(WindowFrame(f).statusPanel(0)->text(), QStringLiteral(" %1").arg(reason));
        EXPECT_EQ(LogPage(f).memo()->toPlainText(), log);
    }
}

// The window's manners do not depend on the engine: one engine shows them.
INSTANTIATE_TEST_SUITE_P(Sqlite, JobManners, ::testing::Values(ContextOf(DBISAMEngine)), SlotName());

} // namespace
