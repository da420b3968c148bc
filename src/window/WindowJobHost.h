#pragma once
// The window as the host of its jobs. What only shows (lines, status texts) is posted to the window's
// thread and the worker goes on; what reads the window or asks the user is done there while the worker
// waits. Either way the window sees every call in the order the job made it.
#include "jobs/JobHost.h"

#include <cstdint>
#include <functional>

class TMainForm;

// What showing a job's progress cost: the worker's time in ProgressStart and Progress, the window's in
// setting the bar, the worker's calls and the posts they made. Counted from the job's start.
struct TProgressCost {
    double workerMs = 0;
    double windowMs = 0;
    int calls = 0;
    int posts = 0;
};

class TWindowJobHost : public TJobHost {
public:
    explicit TWindowJobHost(TMainForm& form) : form_(form) {}

    bool ScriptMode() const override;
    void LeaveScriptMode() override;
    void StatementPrepared(const QString& queryStateText) override;
    void StatementUnprepared() override;
    void ClearStatus() override;
    bool JobRunning() const override;

    void JobStarting() override;
    void AddTestLine(const QString& line) override;
    void AddLogLine(const QString& line) override;
    void ShowStatus(const QString& text) override;
    bool LogHasText() override;
    void ClearTestLines() override;
    void ShowTestPage() override;
    void ResultShown() override;
    void ReportError(const Exception& e) override;
    void MarkFailed() override;
    bool AskAbortScript(const Exception& e) override;
    void ReportStopped(const QString& line) override;
    void ProgressStart(int total) override;
    void Progress(int done) override;

    // Read on the window's thread once the job has completed.
    const TProgressCost& ProgressCost() const { return cost_; }

private:
    void postToBar(std::function<void(TMainForm&)> change);

    TMainForm& form_;
    // The worker's side of the progress: the bar is posted at most every kProgressInterval ms, and at the end.
    static constexpr uint32_t kProgressInterval = 100;
    int progressTotal_ = 0;
    uint32_t lastProgressPost_ = 0;
    TProgressCost cost_;
};
