// The Stop command (tool bar, Tests menu, Escape) and the running job's progress bar and elapsed time in
// the status bar.
#include "window/MainForm.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// "m:ss", or "h:mm:ss" from an hour on.
QString elapsedText(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

} // namespace

void TMainForm::CreateStopAndProgress()
{
    ac_TestsStop = new QAction(style()->standardIcon(QStyle::SP_BrowserStop), QStringLiteral("&Stop"), this);
    ac_TestsStop->setObjectName(QStringLiteral("ac_TestsStop"));
    ac_TestsStop->setProperty("Category", QStringLiteral("Tests"));
    ac_TestsStop->setToolTip(QStringLiteral("Stop"));
    ac_TestsStop->setStatusTip(QStringLiteral("Stop the running test"));
    ac_TestsStop->setProperty("Hint", QStringLiteral("Stop|Stop the running test"));
    ac_TestsStop->setEnabled(false);
    addAction(ac_TestsStop);
    connect(ac_TestsStop, &QAction::triggered, this, [this] { Guarded([this] { ac_TestsStopExecute(); }); });

    for (QAction* menuAction : menuBar()->actions())
        if (menuAction->menu() && menuAction->text() == QLatin1String("&Tests")) {
            menuAction->menu()->addSeparator();
            menuAction->menu()->addAction(ac_TestsStop);
        }
    // Beside Print, ahead of the database field, so that it stays in view in a narrow window.
    QAction* databaseItem = nullptr;
    for (QAction* a : MainToolBar->actions())
        if (MainToolBar->widgetForAction(a) == DatabaseLabel)
            databaseItem = a;
    MainToolBar->insertAction(databaseItem, ac_TestsStop);
    MainToolBar->insertSeparator(databaseItem);
    if (QWidget* stopItem = MainToolBar->widgetForAction(ac_TestsStop))
        stopItem->setObjectName(QStringLiteral("TBItemStop"));

    // Beside panel 0, in the row of the status panels: panel 0 gives up the room they take while they show.
    QWidget* row = StatusPanels[0]->parentWidget();
    auto* panels = qobject_cast<QBoxLayout*>(row->layout());
    Q_ASSERT(panels);
    JobProgressBar = new QProgressBar(row);
    JobProgressBar->setObjectName(QStringLiteral("JobProgressBar"));
    JobProgressBar->setFixedWidth(120);
    JobProgressBar->setTextVisible(false);
    JobProgressBar->hide();
    panels->insertWidget(1, JobProgressBar);
    JobElapsedLabel = new QLabel(row);
    JobElapsedLabel->setObjectName(QStringLiteral("JobElapsedLabel"));
    JobElapsedLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    JobElapsedLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    JobElapsedLabel->setMinimumWidth(JobElapsedLabel->fontMetrics().horizontalAdvance(QStringLiteral(" 00:00:00 ")));
    JobElapsedLabel->hide();
    panels->insertWidget(2, JobElapsedLabel);
    elapsedTimer_ = new QTimer(this);
    elapsedTimer_->setInterval(1000);
    connect(elapsedTimer_, &QTimer::timeout, this, &TMainForm::ShowElapsed);
}

void TMainForm::ShowElapsed() { JobElapsedLabel->setText(QStringLiteral("%1 ").arg(elapsedText(jobClock_.elapsed()))); }

void TMainForm::ShowJobProgress(int total)
{
    // A total of 0 makes the bar a busy indicator.
    JobProgressBar->setRange(0, total > 0 ? total : 0);
    JobProgressBar->setValue(0);
    JobProgressBar->show();
    if (!elapsedTimer_->isActive()) {
        jobClock_.start();
        elapsedTimer_->start();
    }
    ShowElapsed();
    JobElapsedLabel->show();
}

void TMainForm::SetJobProgress(int done)
{
    if (JobProgressBar->maximum() > 0)
        JobProgressBar->setValue(std::min(done, JobProgressBar->maximum()));
}

void TMainForm::HideJobProgress()
{
    elapsedTimer_->stop();
    JobProgressBar->hide();
    JobElapsedLabel->hide();
    JobElapsedLabel->clear();
}
