#include "jobs/QueryThread.h"

#include "jobs/JobHost.h"
#include "rtl/Exceptions.h"

#include <utility>

TQueryThread::TQueryThread(std::unique_ptr<TJob> run, TQueryJob job, TBody body, QObject* context,
                           TCompletion completion)
    : Job(job), run_(std::move(run)), body_(std::move(body))
{
    // The completion runs on the context's thread once the body has returned; then the thread goes.
    connect(
        this, &QThread::finished, context,
        [this, completion = std::move(completion)] {
            wait();
            completion(this);
            deleteLater();
        },
        Qt::QueuedConnection);
    start();
}

void TQueryThread::run()
{
    // Every body reports its own errors; what still gets here (its report failed too) must not end the
    // program, and the completion still runs.
    try {
        run_->Host.JobStarting();
        body_(*run_);
        run_->EndStop();
        // A stopped test ends the Test Center's lines with its stop line, after whatever the body left there
        // (the SQL Center's runs write only to the log).
        if (run_->Stopped() && Job != qjRunSQL && Job != qjOpenDataset)
            run_->Host.AddTestLine(run_->StopLine());
    } catch (...) {
        try {
            run_->ReportCurrentError();
        } catch (...) {
            // Not even the report could be made: the job still counts as failed.
            run_->Host.MarkFailed();
        }
    }
}
