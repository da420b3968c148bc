// The Concurrent Clients Test from the real window: its dialog (the answers run the test and are offered
// again, Cancel and refused values start nothing and go back to the database in use), its figure lines and
// live status line, which show whole at the smallest window size, and Stop, which ends it with the figures
// so far in a record marked stopped.
#include "jobs/QueryThread.h"
#include "results/RunRecorder.h"
#include "support/EngineEnvironment.h"
#include "support/WindowFixture.h"
#include "window/ClientsDlg.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

constexpr const char* kCommand = "ac_TestsClientsTest";

struct Answers {
    QString clients, duration, warmup, workload;
};

class ClientsWindow : public WindowFixture, public ::testing::WithParamInterface<EngineContext> {
protected:
    // The window at its smallest size on the engine, with a small Table1 in its test database.
    TMainForm& StartOnEngine()
    {
        TMainForm& f = Start();
        f.resize(650, 450);
        Pump();
        PickEngine(GetParam());
        EXPECT_EQ(f.CurrentEngine()->Name, GetParam().backEndName);
        for (const char* sql : {"DROP TABLE Table1", "DROP TABLE Table2", "DROP TABLE ATable"})
            try {
                exec(QLatin1String(sql));
            } catch (const Exception&) {
            }
        exec(QStringLiteral("CREATE TABLE Table1 (OrderNo INTEGER NOT NULL PRIMARY KEY, CustNo INTEGER NOT NULL)"));
        for (int i = 1; i <= 50; ++i)
            exec(QStringLiteral("INSERT INTO Table1 (OrderNo, CustNo) VALUES (%1, %2)").arg(i).arg(i % 7));
        return f;
    }

    // The dialog answered with these texts, then OK; what it offered is kept in offered.
    void Answer(const Answers& a)
    {
        dialogs.clientsAnswers.push_back([this, a](TClientsDlg& d) {
            offered = {d.ClientsEdit->text(), d.DurationEdit->text(), d.WarmupEdit->text(),
                       d.WorkloadCombo->currentData().toString()};
            ShootDialog(d);
            d.ClientsEdit->setText(a.clients);
            d.DurationEdit->setText(a.duration);
            d.WarmupEdit->setText(a.warmup);
            EXPECT_TRUE(d.SelectWorkload(a.workload));
            return true;
        });
    }

    QStringList testLines() const
    {
        const QPlainTextEdit* memo = TestPage(*form).memo();
        return memo->document()->isEmpty() ? QStringList() : memo->toPlainText().split(u'\n');
    }

    // Serves the window until the status bar shows counted figures with the p99 so far.
    void WaitForFigures()
    {
        const QLabel* panel = WindowFrame(*form).statusPanel(0);
        while (
            form->QueryThread
            && !(panel->text().contains(QStringLiteral("/s, p99 ")) && panel->text().endsWith(QStringLiteral(" ms"))))
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        ASSERT_TRUE(form->Busy) << "the job ended before it showed figures";
    }

    // Every line of the test pane shows whole, without scrolling sideways, in the pane as it stands.
    void ExpectLinesFit()
    {
        const QPlainTextEdit* memo = TestPage(*form).memo();
        const int room = memo->viewport()->width() - 2 * int(memo->document()->documentMargin());
        for (const QString& line : testLines())
            EXPECT_LE(memo->fontMetrics().horizontalAdvance(line), room)
                << "does not fit " << room << " px: " << line.toStdString();
        EXPECT_FALSE(memo->horizontalScrollBar()->isVisible());
    }

    // With TARNWICK_TEST_GRABS naming a folder, the dialog as it shows is kept there, to be looked at.
    static void ShootDialog(TClientsDlg& d)
    {
        const QString folder = qEnvironmentVariable("TARNWICK_TEST_GRABS");
        if (folder.isEmpty())
            return;
        d.show();
        Pump();
        d.grab().save(folder + QStringLiteral("/clients-dialog.png"));
        d.hide();
    }

    Answers offered;
};

// The figure lines of one run, in the order the test writes them, up to the next run's: every figure there.
void ExpectFigureBlock(const QStringList& lines, int at, int clients)
{
    ASSERT_LT(at, lines.size());
    EXPECT_TRUE(lines[at].startsWith(QStringLiteral("Clients: %1, duration ").arg(clients))) << lines[at].toStdString();
    QStringList block;
    for (int i = at + 1; i < lines.size() && !lines[i].startsWith(QStringLiteral("Clients: ")); ++i)
        block << lines[i];
    const QString text = block.join(u'\n');
    for (const char* figure : {"Transactions: ", " per sec", "avg ", "p50 ", "p95 ", "p99 ", "p99.9 ", "max ",
                               "slowest client ", "fastest ", "(even: ", "Errors: retried conflicts "})
        EXPECT_TRUE(text.contains(QLatin1String(figure))) << figure << " in " << text.toStdString();
}

TEST_P(ClientsWindow, TheDialogsAnswersRunASweepAndAreOfferedAgain)
{
    TMainForm& f = StartOnEngine();
    Answer({QStringLiteral(" 1, 2 "), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("read-write")});
    exec(QStringLiteral("CREATE TABLE Table2 (OrderNo INTEGER NOT NULL, ItemNo INTEGER NOT NULL, Qty INTEGER NOT "
                        "NULL, PRIMARY KEY (OrderNo, ItemNo))"));
    exec(QStringLiteral("INSERT INTO Table2 (OrderNo, ItemNo, Qty) VALUES (1, 1, 0)"));
    exec(GetParam().createATable());
    RunJob(kCommand);
    EXPECT_EQ(offered.clients, QStringLiteral("4")) << "the first time offers the run command's defaults";
    EXPECT_EQ(offered.duration, QStringLiteral("30"));
    EXPECT_EQ(offered.warmup, QStringLiteral("5"));
    EXPECT_EQ(offered.workload, QStringLiteral("read"));
    ASSERT_FALSE(f.JobFailed) << (dialogs.boxes.empty() ? QString() : dialogs.boxes.back().text).toStdString();
    const QStringList lines = testLines();
    const int first = int(lines.indexOf(QRegularExpression(QStringLiteral("^Clients: 1,.*"))));
    const int second = int(lines.indexOf(QRegularExpression(QStringLiteral("^Clients: 2,.*"))));
    ASSERT_GE(first, 0) << lines.join(u'\n').toStdString();
    ASSERT_GT(second, first);
    ExpectFigureBlock(lines, first, 1);
    ExpectFigureBlock(lines, second, 2);
    ASSERT_TRUE(f.RunRecorder().LastRecord().clients.has_value());
    EXPECT_EQ(f.RunRecorder().LastRecord().clients->workload, QStringLiteral("read-write"));
    EXPECT_EQ(f.RunRecorder().LastRecord().clients->clients.size(), 2u);
    ExpectLinesFit();
    Shoot(QStringLiteral("clients-sweep-%1-650x450").arg(GetParam().slot));
    f.showMaximized();
    Pump();
    ExpectLinesFit();
    Shoot(QStringLiteral("clients-sweep-%1-maximised").arg(GetParam().slot));

    // The next time the dialog offers the last answers; Cancel starts nothing.
    dialogs.clientsAnswers.push_back([this](TClientsDlg& d) {
        offered = {d.ClientsEdit->text(), d.DurationEdit->text(), d.WarmupEdit->text(),
                   d.WorkloadCombo->currentData().toString()};
        return false;
    });
    const QStringList before = testLines();
    Trigger(kCommand);
    EXPECT_EQ(offered.clients, QStringLiteral("1,2"));
    EXPECT_EQ(offered.duration, QStringLiteral("1"));
    EXPECT_EQ(offered.warmup, QStringLiteral("0"));
    EXPECT_EQ(offered.workload, QStringLiteral("read-write"));
    EXPECT_FALSE(f.Busy);
    EXPECT_EQ(testLines(), before) << "a cancelled test leaves the Test Center as it was";
    EXPECT_TRUE(dialogs.AllUsed());
}

// Stop once figures are flowing ends the test with the figures so far, in a record marked stopped; the live
// status line fits the status bar meanwhile.
TEST_P(ClientsWindow, StopEndsTheTestWithTheFiguresSoFar)
{
    TMainForm& f = StartOnEngine();
    Answer({QStringLiteral("2"), QStringLiteral("3600"), QStringLiteral("0"), QStringLiteral("read")});
    Trigger(kCommand);
    ASSERT_TRUE(f.Busy);
    WaitForFigures();
    const QLabel* panel = WindowFrame(f).statusPanel(0);
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->text()), panel->contentsRect().width())
        << panel->text().toStdString();
    Shoot(QStringLiteral("clients-running-%1-650x450").arg(GetParam().slot));
    const size_t boxes = dialogs.boxes.size();
    Action(f, "ac_TestsStop")->trigger();
    WaitForJob();
    EXPECT_FALSE(f.Busy);
    EXPECT_EQ(dialogs.boxes.size(), boxes) << "a stop shows no error";
    f.RefreshCommands();
    EXPECT_TRUE(panel->text().contains(QStringLiteral("Stopped by the user."))) << panel->text().toStdString();
    const QStringList lines = testLines();
    const int at = int(lines.indexOf(QRegularExpression(QStringLiteral("^Clients: 2,.*"))));
    ASSERT_GE(at, 0) << lines.join(u'\n').toStdString();
    ExpectFigureBlock(lines, at, 2);
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("Transactions: 0,"))) << "figures were flowing";
    const TRunRecord& record = f.RunRecorder().LastRecord();
    EXPECT_FALSE(record.run.completed);
    ASSERT_TRUE(record.clients.has_value());
    EXPECT_TRUE(record.clients->stopped);
    EXPECT_GT(record.clients->Transactions(), 0);
    EXPECT_LT(record.clients->seconds, 3600);
    ExpectLinesFit();
    Shoot(QStringLiteral("clients-stopped-%1-650x450").arg(GetParam().slot));
}

INSTANTIATE_TEST_SUITE_P(Engines, ClientsWindow, ::testing::ValuesIn(AllEngines()), SlotName());

// Values the run command refuses are refused in the dialog too, with the range they may take; nothing starts
// and the window goes back to the database it was on. Cancel does the same without a word.
class ClientsDialog : public ClientsWindow {};

TEST_P(ClientsDialog, RefusedValuesAndCancelStartNothingAndRestoreTheDatabase)
{
    TMainForm& f = StartOnEngine();
    const QString other = QDir(appFolder()).filePath(QStringLiteral("Other"));
    QDir().mkpath(other);
    f.Guarded([&] { f.SelectDatabase(other); });
    ASSERT_EQ(f.DatabasePath, other);
    TestPage(f).memo()->setPlainText(QStringLiteral("kept"));
    dialogs.boxAnswers.push_back(mbYes); // to run the tests in the engine's own folder
    const struct {
        Answers answers;
        QString message; // empty: Cancel
    } cases[] = {
        {{"0", "30", "5", "read"}, "Number of clients: '0' is not allowed.\r\nIt takes counts from 1 to 256"},
        {{"1,257", "30", "5", "read"}, "Number of clients: '1,257' is not allowed.\r\nIt takes counts from 1 to 256"},
        {{"1,,2", "30", "5", "read"}, "Number of clients: '1,,2' is not allowed."},
        {{"four", "30", "5", "read"}, "Number of clients: 'four' is not allowed."},
        {{"4", "0", "5", "read"}, "Duration: '0' is not allowed.\r\nIt takes a whole number from 1 to 86400"},
        {{"4", "30s", "5", "read"}, "Duration: '30s' is not allowed."},
        {{"4", "30", "-1", "read"}, "Warm-up: '-1' is not allowed.\r\nIt takes a whole number from 0 to 3600"},
        {{"4", "30", "3601", "read"}, "Warm-up: '3601' is not allowed."},
        {{"4", "30", "5", "read"}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers.clients.toStdString() + " " + c.answers.duration.toStdString() + " "
                     + c.answers.warmup.toStdString());
        if (c.message.isEmpty())
            dialogs.clientsAnswers.push_back([](TClientsDlg&) { return false; });
        else
            Answer(c.answers);
        // The first command asks once whether to run the tests in the engine's own folder.
        const size_t boxes = dialogs.boxes.size() + (dialogs.boxAnswers.empty() ? 0 : 1);
        Trigger(kCommand);
        EXPECT_FALSE(f.Busy);
        EXPECT_EQ(f.QueryThread, nullptr);
        EXPECT_EQ(f.DatabasePath, other);
        EXPECT_EQ(TestPage(f).memo()->toPlainText(), QStringLiteral("kept"));
        if (c.message.isEmpty()) {
            EXPECT_EQ(dialogs.boxes.size(), boxes) << "Cancel says nothing";
        } else {
            ASSERT_EQ(dialogs.boxes.size(), boxes + 1);
            EXPECT_EQ(dialogs.boxes.back().type, TMsgType::Warning);
            EXPECT_TRUE(dialogs.boxes.back().text.startsWith(c.message)) << dialogs.boxes.back().text.toStdString();
        }
    }
    EXPECT_TRUE(dialogs.AllUsed());
}

INSTANTIATE_TEST_SUITE_P(OneEngine, ClientsDialog, ::testing::Values(AllEngines().front()), SlotName());

} // namespace
