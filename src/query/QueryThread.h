#pragma once
// The worker thread: runs one job's body, hands every output line and status text to the window's thread
// (waiting until it is shown), and reports the job's failure. The window's completion handler runs after
// the body has returned; the thread object is deleted after it.
#include "query/QueryJob.h"

#include <QString>
#include <QThread>
#include <functional>

class TMainForm;
class Exception;

class TQueryThread : public QThread {
    Q_OBJECT

public:
    // Creates the thread for the job, marks the window busy and starts it.
    TQueryThread(TMainForm* form, TQueryJob job);

    const Exception* CapturedException = nullptr;
    QString TestLine;
    QString LogLine;
    QString StatusText;
    const TQueryJob Job;

    // Hand-offs, run on the window's thread while the worker waits.
    void AddTestLine();
    void AddLogLine();
    void ShowStatus();
    // Called by a job body inside its exception handler.
    void HandleThreadException(const Exception& e);

    // Job bodies.
    void DoRunSQL();
    void DoOpenDataset();
    void DoCreateTestData();
    void DoQueryTest();
    void DoAppendTest();
    void DoInsertTest();
    void DoUpdateTest();
    void DoDeleteTest();
    void DoTraversalTest(bool extended);

    TMainForm* Form() const { return form_; }

protected:
    void run() override; // Execute

private:
    void Synchronize(const std::function<void()>& fn);
    TMainForm* form_;
};
