#pragma once
// The worker thread: runs one job's body against its host, and reports what the body could not. The
// completion runs on the thread of the given context object once the body has returned; the thread object is
// deleted after it.
#include "jobs/Job.h"
#include "jobs/QueryJob.h"

#include <QThread>
#include <functional>
#include <memory>

class TQueryThread : public QThread {
    Q_OBJECT

public:
    using TBody = std::function<void(TJob&)>;
    using TCompletion = std::function<void(TQueryThread*)>;

    // Creates the thread for the job and starts it.
    TQueryThread(std::unique_ptr<TJob> run, TQueryJob job, TBody body, QObject* context, TCompletion completion);

    const TQueryJob Job;
    TJob& Run() const { return *run_; }

protected:
    void run() override; // Execute

private:
    std::unique_ptr<TJob> run_;
    TBody body_;
};
