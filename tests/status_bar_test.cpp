// The status bar at the window's smallest size on every engine: while a job runs (its progress bar and
// elapsed time in the bar, the query's state "... Prepared" in the last panel) and after it, with long texts
// in any panel, every panel stands inside the bar, beside the others, and shows; a text that does not fit is
// cut with an ellipsis and given whole as the panel's tool tip.
#include "db/DataSet.h"
#include "engines/EngineBackEnd.h"
#include "jobs/QueryThread.h"
#include "support/EngineEnvironment.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSizeGrip>
#include <QStatusBar>

#include <vector>

// Texts in failure messages as text.
QT_BEGIN_NAMESPACE
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

const QString kLongStatus = QStringLiteral(" Only the first statement ran: Script runs them all.");
const QString kProgressStatus = QStringLiteral(" Table1: INSERT transactions executing - 50256 records processed");

class StatusBar : public WindowFixture, public ::testing::WithParamInterface<EngineContext> {
protected:
    TMainForm& StartSmall()
    {
        TMainForm& f = Start();
        f.resize(650, 450);
        Pump();
        PickEngine(GetParam());
        EXPECT_EQ(f.CurrentEngine()->Name, GetParam().backEndName);
        EXPECT_EQ(f.size(), QSize(650, 450));
        return f;
    }

    // Serves the window until the running job shows its progress in the status bar.
    void WaitForProgressBar()
    {
        while (!WindowFrame(*form).progressBar()->isVisibleTo(form.get()) && form->QueryThread)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        ASSERT_TRUE(form->Busy) << "the job ended before it showed its progress";
        Pump(); // the bar's layout after the show
    }

    static bool Fits(const QLabel* label)
    {
        return label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
    }

    // Every widget shown stands inside the bar, clear of its size grip, and after the one before it; a panel
    // that cannot show its text whole gives it as its tool tip.
    void ExpectWhole(const std::vector<QWidget*>& shown, const char* when)
    {
        SCOPED_TRACE(when);
        TMainForm& f = *form;
        f.grab(); // painted as it stands: a panel gives its tool tip as it draws its text
        QStatusBar* bar = f.statusBar();
        QRect grip;
        if (const QSizeGrip* g = bar->findChild<QSizeGrip*>(); g && g->isVisible())
            grip = QRect(g->mapTo(bar, QPoint(0, 0)), g->size());
        int right = -1;
        for (QWidget* w : shown) {
            const std::string name = w->objectName().toStdString();
            ASSERT_TRUE(w->isVisibleTo(&f)) << name;
            const QRect r(w->mapTo(bar, QPoint(0, 0)), w->size());
            EXPECT_TRUE(bar->rect().contains(r))
                << name << " at " << r.x() << ".." << r.right() << " in a bar of " << bar->width();
            EXPECT_FALSE(r.intersects(grip)) << name;
            EXPECT_GE(r.width(), 20) << name;
            EXPECT_GT(r.left(), right) << name << " overlaps the one before it";
            right = r.right();
            if (auto* label = qobject_cast<QLabel*>(w); label && !Fits(label)) {
                EXPECT_EQ(label->toolTip(), label->text().trimmed()) << name;
            }
        }
        Shoot(QStringLiteral("status-%1-%2").arg(GetParam().backEndName, QLatin1String(when)));
    }

    void StopAndWait()
    {
        ASSERT_TRUE(Action(*form, "ac_TestsStop")->isEnabled());
        Action(*form, "ac_TestsStop")->trigger();
        WaitForJob();
    }
};

TEST_P(StatusBar, EveryPanelShowsDuringAndAfterAJobAtTheSmallestSize)
{
    TMainForm& f = StartSmall();
    const WindowFrame frame(f);
    QLabel* const p[] = {frame.statusPanel(0), frame.statusPanel(1), frame.statusPanel(2), frame.statusPanel(3)};

    // A job: the query is prepared, the progress bar and the elapsed time take their room beside panel 0.
    SqlPage(f).memo()->setPlainText(GetParam().endlessSelect);
    Trigger("ac_DataRunSQL");
    ASSERT_TRUE(f.Busy);
    WaitForProgressBar();
    const QString prepared = QStringLiteral("%1 Prepared     ").arg(f.MainDataSet()->Name);
    // The query's state is posted by the worker: it has come once the bar shows it.
    while (p[3]->text() != prepared && f.QueryThread)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    Pump();
    EXPECT_EQ(p[3]->text(), prepared);
    const std::vector<QWidget*> duringJob = {p[0], WindowFrame(f).progressBar(), WindowFrame(f).elapsedLabel(), p[3]};
    ExpectWhole(duringJob, "job");
    EXPECT_TRUE(Fits(p[3])) << "the query's state shows whole while a job runs";
    EXPECT_TRUE(p[3]->toolTip().isEmpty());

    // A long status text while the job runs takes only what the others leave.
    const struct {
        QString text;
        const char* name;
    } texts[] = {
        {kLongStatus, "job-run-note"}, {kProgressStatus, "job-progress"}, {kLongStatus.repeated(4), "job-huge"}};
    for (const auto& [text, name] : texts) {
        f.ShowStatusText(text);
        Pump();
        ExpectWhole(duringJob, name);
        EXPECT_TRUE(Fits(p[3]));
        EXPECT_EQ(p[0]->text(), text) << "the panel keeps the whole text";
    }

    StopAndWait();
    EXPECT_FALSE(f.Busy);

    // After a job: the run's figures in panels 1 and 2 beside a long text in panel 0.
    f.HintText = kLongStatus.mid(1);
    f.Statement().InfoText1 = QStringLiteral("Avg. execution time: 1,234,567 ms");
    f.Statement().InfoWidth1 = 155;
    f.Statement().InfoText2 = QStringLiteral("Records: 1,000,000");
    f.Statement().InfoWidth2 = 125;
    f.RefreshStatusBar();
    Pump();
    ExpectWhole({p[0], p[1], p[2], p[3]}, "after");
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(Fits(p[i])) << p[i]->text().toStdString();
    EXPECT_FALSE(Fits(p[0])) << "the long text is cut at this size";
    EXPECT_EQ(p[0]->toolTip(), kLongStatus.trimmed());

    // Wider, the whole text shows and the tool tip goes.
    f.resize(1200, 450);
    Pump();
    EXPECT_TRUE(Fits(p[0]));
    f.grab(); // painted at the new size
    EXPECT_TRUE(p[0]->toolTip().isEmpty());
    ExpectWhole({p[0], p[1], p[2], p[3]}, "wide");
}

INSTANTIATE_TEST_SUITE_P(Engines, StatusBar, ::testing::ValuesIn(AllEngines()), SlotName());

} // namespace
