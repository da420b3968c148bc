#pragma once
// The window as the host of its jobs. What only shows (lines, status texts) is posted to the window's
// thread and the worker goes on; what reads the window or asks the user is done there while the worker
// waits. Either way the window sees every call in the order the job made it.
#include "query/JobHost.h"

class TMainForm;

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

private:
    TMainForm& form_;
};
