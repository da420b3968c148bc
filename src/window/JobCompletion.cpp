// Starting a job, locking the window while it runs, and the completion that reports the job's result and
// restores the window.
#include "window/MainForm.h"
#include "window/WindowJobHost.h"

#include "jobs/JobBodies.h"
#include "jobs/QueryThread.h"
#include "jobs/TestTable.h"
#include "results/RunRecorder.h"

#include "db/DataSet.h"
#include "db/DataSource.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "window/ActionHint.h"
#include "window/Dialogs.h"
#include "window/pages/BrowseDataPage.h"
#include "window/pages/SqlCenterPage.h"
#include "window/pages/TestCenterPage.h"
#include "window/pages/TestLogPage.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <utility>

// Takes a job from its start to its end on the window's side. StartJob marks the window busy and
// gives a new TQueryThread the job's settings, its body and QueryThreadTerminate as completion.
// The completion ends the busy state, shows the outcome through ShowJobEnd and ShowTestEnd, then
// unlocks the pages. QueryThread marks the running job: WaitForJob loops on it and Stop tests it,
// so it stays set until the outcome is shown.
void TMainForm::StartJob(TQueryJob job)
{
    // The job counts as running from here, before its thread has begun its work; the figures of the last
    // result go at once.
    Busy = true;
    // A job other than these two goes by TestName, so a test's command must set it before calling
    // StartJob.
    RunningJobName = job == qjRunSQL        ? QStringLiteral("Run SQL")
                     : job == qjOpenDataset ? QStringLiteral("Open Dataset")
                                            : TestName;
    ClearStatus();
    ac_TestsStop->setEnabled(true);
    TJobParams params;
    params.TestName = TestName;
    params.RecordCount = statement_.RecordCount;
    params.ScriptsFolder = ScriptsFolder;
    params.EngineFolderName = EngineFolderName;
    params.EngineTitle = EngineTitle;
    // A plain pointer: the window stays the owner, so the recorder must outlive the job.
    params.Recorder = runRecorder_.get();
    params.LogFolder = LogFolder;
    params.Clients = clientsRequest_;
    QueryThread = new TQueryThread(
        std::make_unique<TJob>(*jobHost_, *statements_, std::move(params)), job,
        [job](TJob& run) { RunJobBody(job, run); }, this,
        [this](TQueryThread* thread) { QueryThreadTerminate(thread); });
}

void TMainForm::WaitForJob()
{
    // The worker may be waiting for the window's thread: keep serving it, sleeping until something comes,
    // until the job's completion has run.
    while (QueryThread)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void TMainForm::LockForRun()
{
    ac_DataRunSQL->setEnabled(false);
    for (TPage* page : Pages())
        page->SetLocked(true);
    MainDataSet()->DisableControls();
    // Detached, the grids and the navigator do not follow the dataset while the job works on it.
    GridSource->SetDataSet(nullptr);
}

// Undoes LockForRun in reverse order: the dataset is attached while its controls are still
// disabled, and enabled last.
void TMainForm::UnlockAfterRun()
{
    for (TPage* page : Pages())
        page->SetLocked(false);
    TDataSet* main = MainDataSet();
    GridSource->SetDataSet(main);
    main->EnableControls();
}

void TMainForm::ShowStatusText(const QString& text) { StatusPanels[0]->setText(text); }

void TMainForm::ShowStatementPrepared(const QString& queryStateText)
{
    SetActionHint(ac_DataRunSQL, QStringLiteral("Run SQL"));
    StatusPanels[3]->setText(QStringLiteral("%1     ").arg(queryStateText));
}

void TMainForm::ShowStatementUnprepared()
{
    SetActionHint(ac_DataRunSQL, QStringLiteral("Run SQL|Prepare and run SQL"));
}

void TMainForm::ShowResultOpened()
{
    sqlCenter_->ResultShown();
    ac_DataCloseDataset->setEnabled(true);
}

void TMainForm::ShowThreadException(const Exception& e)
{
    // A widget that holds the mouse grab would keep the clicks from the error box.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    ShowError(e.Message);
}

// Only asks and returns; the job may go on for a while, and QueryThreadTerminate stops the
// repeating timer.
void TMainForm::ac_TestsStopExecute()
{
    if (!QueryThread)
        return;
    QueryThread->Run().RequestStop();
    // Repeated until the job ends: a request that came just before an engine call began reaches that call.
    if (!stopRepeat_) {
        // Made at the first stop and kept for later jobs; a second Stop during the same job just
        // restarts the 200 ms interval.
        stopRepeat_ = new QTimer(this);
        stopRepeat_->setInterval(200);
        connect(stopRepeat_, &QTimer::timeout, this, [this] {
            if (QueryThread)
                QueryThread->Run().RequestStop();
        });
    }
    stopRepeat_->start();
}

// Tests Busy, not QueryThread, because Busy is already set while StartJob is still building the
// thread.
bool TMainForm::RefuseWhileBusy()
{
    if (!Busy)
        return false;
    dialogs_->MessageBox(this, TMsgType::Information, QCoreApplication::applicationName(),
                         QStringLiteral("%1\r\nis executing in another thread.").arg(RunningJobName), mbOK, mbOK);
    return true;
}

void TMainForm::QueryThreadTerminate(TQueryThread* thread)
{
    Busy = false;
    RunningJobName.clear();
    ac_TestsStop->setEnabled(false);
    if (stopRepeat_)
        stopRepeat_->stop();
    HideJobProgress();
    testLog_->ShowWaitingLines(); // the job's lines are all in: they go into the log now
    ShowJobEnd(*thread);
    SetLongTimeFormat(SavedTimeFormat);
    // Guarded reports a failed switch here, so that the steps below still run and the window does
    // not stay locked.
    if (!SavedDatabasePath.isEmpty())
        Guarded([this] { SelectDatabase(SavedDatabasePath); });
    // Ends the loop in WaitForJob; the thread is not used below this point.
    QueryThread = nullptr;
    SavedDatabasePath.clear();
    TestName.clear();
    if (sqlCenter_->ReadMeShown())
        ac_HelpReadMeExecute();
    UnlockAfterRun();
    if (CurrentPage() == testLog_)
        testLog_->FocusWorkControl();
    ShowRecordFailure();
    // Comes last, so a listener finds the pages unlocked and any record warning answered.
    emit JobCompleted();
}

// HintText goes to the last writer: the hint under the mouse, then the stop line, then a test's
// ending if the job did not fail, then the SQL Center's note.
void TMainForm::ShowJobEnd(TQueryThread& thread)
{
    HintText = CurrentAppHint;
    if (thread.Run().Stopped())
        HintText = thread.Run().StopLine();
    if (!JobFailed) {
        if (thread.Job == qjRunSQL || thread.Job == qjOpenDataset) {
            if (!DatasetEditable)
                browseData_->UntickEditInGrid();
            if (MainDataSet()->Active())
                sqlCenter_->ShowResult();
            if (CurrentPage() == sqlCenter_)
                sqlCenter_->FocusSQLControl();
        } else if (const TTest* test = FindTest(thread.Job)) {
            ShowTestEnd(*test);
        }
    }
    // A run of the SQL Center that ran, or could not run, only one statement of several says so.
    if (thread.Job == qjRunSQL && !statement_.RunNote.isEmpty())
        HintText = statement_.RunNote;
}

void TMainForm::ShowTestEnd(const TTest& test)
{
    const QString completed = QStringLiteral("%1 completed.").arg(QLatin1String(test.Title));
    switch (test.After.End) {
    case TTestEnd::NoFigures:
        HintText = completed;
        statement_.InfoText1.clear();
        statement_.InfoText2.clear();
        break;
    case TTestEnd::Figures:
        HintText = completed;
        statement_.InfoText1 = QStringLiteral("%1: %2").arg(QLatin1String(test.After.TimeLabel),
                                                            FormatElapsed(uint32_t(statement_.ExecTime)));
        // A RecordCount of 500 shows as "Records: 500".
        statement_.InfoText2 = QStringLiteral("Records: %1").arg(statement_.RecordCount);
        statement_.InfoWidth1 = test.After.TimeWidth;
        statement_.InfoWidth2 = 125;
        break;
    case TTestEnd::SavesTheLog: {
        testCenter_->ClearLines();
        ShowPage(*testLog_);
        StatusPanels[0]->setText(QString());
        HintText = completed;
        // An empty result leaves LogFileName and the "completed" hint as they are.
        const QString saved = SaveDocumentAs(testLog_->Lines(), LogFileName);
        if (!saved.isEmpty()) {
            LogFileName = saved;
            HintText = QStringLiteral("Log saved to %1.").arg(saved);
        }
        break;
    }
    }
}

void TMainForm::ShowRecordFailure()
{
    if (recordFailure_.isEmpty())
        return;
    // Emptied before the box opens, so one failure is shown once, even if events served by the box
    // lead back here.
    const QString message = std::exchange(recordFailure_, QString());
    dialogs_->MessageBox(this, TMsgType::Warning, QCoreApplication::applicationName(), message, mbOK, mbOK);
}
