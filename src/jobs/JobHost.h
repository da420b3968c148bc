#pragma once
// What a job shows and asks while it runs, and nothing more: test lines, log lines and status texts, the
// Test Center page, the error that ended it, and the questions an engine asks on the way. The window is one
// host (it hands each call to its own thread, in the order made); a run without a window is another. What
// only the window shows (test lines, status texts, the Test Center page, the result) does nothing unless a
// host shows it; the log and the error that ended the job every host takes.
#include "jobs/StatementHost.h"

#include <QString>

class Exception;

class TJobHost : public TStatementHost {
public:
    // Called on the worker before the job's body runs; the window locks its editing controls here.
    virtual void JobStarting() {}

    // Output, shown in the order given. A line may hold line breaks ("\r\n").
    virtual void AddTestLine(const QString& line) { (void)line; }
    virtual void AddLogLine(const QString& line) = 0;
    virtual void ShowStatus(const QString& text) { (void)text; } // status panel 0, as it is
    // True when the log already holds text (a new log block then begins with an empty line).
    virtual bool LogHasText() = 0;
    virtual void ClearTestLines() {}
    virtual void ShowTestPage() {}
    // A job's result was opened and is shown (Open Dataset).
    virtual void ResultShown() {}

    // The error that ended the job (never an abort): the job is failed, the status texts are cleared and the
    // error is shown. MarkFailed only marks it, when not even the report could be made.
    virtual void ReportError(const Exception& e) = 0;
    virtual void MarkFailed() {}
    // A stop asked by the user ended the job: it counts as failed and the status texts are cleared, but no
    // error is shown; line is the job's stop line.
    virtual void ReportStopped(const QString& line)
    {
        (void)line;
        MarkFailed();
    }

    // Progress of the job: ProgressStart with the number of steps of its whole work (0 when it has no
    // known total: a busy indicator), then Progress with the steps done so far. A host shows them as it
    // likes; they come as often as a job's batches, so a host that shows them must keep them cheap.
    virtual void ProgressStart(int total) { (void)total; }
    virtual void Progress(int done) { (void)done; }

    // A statement of a script failed: true ends the script there, false goes on with the next statement. A
    // host that cannot ask ends it.
    virtual bool AskAbortScript(const Exception& e)
    {
        (void)e;
        return true;
    }
};
