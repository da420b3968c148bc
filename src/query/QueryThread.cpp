#include "query/QueryThread.h"

#include "core/MainForm.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTableView>

TQueryThread::TQueryThread(TMainForm* form, TQueryJob job) : Job(job), form_(form)
{
    form->Busy = true;
    // The completion runs on the window's thread once the body has returned; then the thread goes.
    connect(this, &QThread::finished, form, [this, form] {
        wait();
        form->QueryThreadTerminate(this);
        deleteLater();
    }, Qt::QueuedConnection);
    start();
}

void TQueryThread::Synchronize(const std::function<void()>& fn) { form_->OnWindowThread(fn); }

void TQueryThread::run()
{
    TestLine.clear();
    LogLine.clear();
    StatusText.clear();
    // Every body reports its own errors; what still gets here (its report failed too) must not end the
    // program, and the completion still runs.
    try {
        Synchronize([this] {
            form_->Busy = true;
            form_->JobFailed = false;
            form_->ClearStatus();
            form_->LockForRun();
            form_->SavedTimeFormat = LongTimeFormat();
            SetLongTimeFormat(QStringLiteral("hh:mm"));
        });
        switch (Job) {
        case qjRunSQL: DoRunSQL(); break;
        case qjOpenDataset: DoOpenDataset(); break;
        case qjCreateTestData: DoCreateTestData(); break;
        case qjQueryTest: DoQueryTest(); break;
        case qjAppendTest: DoAppendTest(); break;
        case qjInsertTest: DoInsertTest(); break;
        case qjUpdateTest: DoUpdateTest(); break;
        case qjDeleteTest: DoDeleteTest(); break;
        case qjPlainTraversal: DoTraversalTest(false); break;
        case qjExtTraversal: DoTraversalTest(true); break;
        }
    } catch (...) {
        try {
            ReportCurrentException([this](const Exception& e) { HandleThreadException(e); });
        } catch (...) {
            // Not even the report could be made: the job still counts as failed.
            form_->JobFailed = true;
        }
    }
}

namespace {

void appendLines(QPlainTextEdit* memo, const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    memo->appendPlainText(t);
}

} // namespace

// The lines and the status text are only shown: the worker posts a copy and goes on with its work.
void TQueryThread::AddTestLine()
{
    TMainForm* f = form_;
    f->PostToWindowThread([f, line = TestLine] { appendLines(f->TestMemo, line); });
}

void TQueryThread::AddLogLine()
{
    TMainForm* f = form_;
    f->PostToWindowThread([f, line = LogLine] { appendLines(f->LogMemo, line); });
}

void TQueryThread::ShowStatus()
{
    TMainForm* f = form_;
    f->PostToWindowThread([f, text = StatusText] { f->ShowStatusText(text); });
}

void TQueryThread::HandleThreadException(const Exception& e)
{
    CapturedException = &e;
    try {
        if (!dynamic_cast<const EAbort*>(&e)) {
            Synchronize([this] {
                form_->JobFailed = true;
                form_->ClearStatus();
                form_->ShowThreadException(*CapturedException);
            });
        }
    } catch (...) {
        CapturedException = nullptr;
        throw;
    }
    CapturedException = nullptr;
}

void TQueryThread::DoOpenDataset()
{
    StatusText = QStringLiteral(" Query executing...");
    ShowStatus();
    try {
        form_->OpenStatement();
        Synchronize([this] {
            form_->SQLControl = form_->SQLGrid;
            form_->ac_DataCloseDataset->setEnabled(true);
        });
    } catch (...) {
        ReportCurrentException([this](const Exception& e) { HandleThreadException(e); });
    }
}
