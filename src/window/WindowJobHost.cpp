#include "window/WindowJobHost.h"

#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/Timer.h"
#include "window/MainForm.h"
#include "window/pages/SqlCenterPage.h"
#include "window/pages/TestCenterPage.h"
#include "window/pages/TestLogPage.h"

#include <QAction>
#include <QLabel>
#include <chrono>
#include <functional>
#include <type_traits>

namespace {

// The host's defaults do nothing, which suits a host without a window: the window declares each of them
// itself, so that none of its changes falls back to a default unseen.
template <class Host, class Declarer, class R, class... A>
constexpr bool declaredBy(R (Declarer::*)(A...))
{
    return std::is_same_v<Host, Declarer>;
}
template <class Host, class Declarer, class R, class... A>
constexpr bool declaredBy(R (Declarer::*)(A...) const)
{
    return std::is_same_v<Host, Declarer>;
}
static_assert(declaredBy<TWindowJobHost>(&TWindowJobHost::ScriptMode)
                  && declaredBy<TWindowJobHost>(&TWindowJobHost::LeaveScriptMode)
                  && declaredBy<TWindowJobHost>(&TWindowJobHost::StatementPrepared)
                  && declaredBy<TWindowJobHost>(&TWindowJobHost::StatementUnprepared)
                  && declaredBy<TWindowJobHost>(&TWindowJobHost::ClearStatus)
                  && declaredBy<TWindowJobHost>(&TWindowJobHost::JobRunning)
                  && declaredBy<TWindowJobHost>(&TWindowJobHost::JobStarting)
                  && declaredBy<TWindowJobHost>(&TWindowJobHost::AddTestLine)
                  && declaredBy<TWindowJobHost>(&TWindowJobHost::ShowStatus)
                  && declaredBy<TWindowJobHost>(&TWindowJobHost::ClearTestLines)
                  && declaredBy<TWindowJobHost>(&TWindowJobHost::ShowTestPage)
                  && declaredBy<TWindowJobHost>(&TWindowJobHost::ResultShown)
                  && declaredBy<TWindowJobHost>(&TWindowJobHost::MarkFailed)
                  && declaredBy<TWindowJobHost>(&TWindowJobHost::ReportStopped)
                  && declaredBy<TWindowJobHost>(&TWindowJobHost::ProgressStart)
                  && declaredBy<TWindowJobHost>(&TWindowJobHost::Progress)
                  && declaredBy<TWindowJobHost>(&TWindowJobHost::AskAbortScript),
              "the window's host declares every call that has a default");

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// Read from either thread: the choice is mirrored by the radio button's handler.
bool TWindowJobHost::ScriptMode() const { return form_.SqlCenter().ScriptMode(); }

void TWindowJobHost::LeaveScriptMode()
{
    TMainForm& f = form_;
    f.OnWindowThread([&f] { f.SqlCenter().ChooseSQLMode(); });
}

void TWindowJobHost::StatementPrepared(const QString& queryStateText)
{
    TMainForm& f = form_;
    // Only shown: a job's worker does not wait for it.
    f.PostToWindowThread([&f, state = queryStateText] { f.ShowStatementPrepared(state); });
}

void TWindowJobHost::StatementUnprepared()
{
    TMainForm& f = form_;
    f.PostToWindowThread([&f] { f.ShowStatementUnprepared(); });
}

void TWindowJobHost::ClearStatus() { form_.ClearStatus(); }

bool TWindowJobHost::JobRunning() const { return form_.Busy; }

void TWindowJobHost::JobStarting()
{
    cost_ = TProgressCost();
    TMainForm& f = form_;
    f.OnWindowThread([&f] {
        f.Busy = true;
        f.JobFailed = false;
        f.ClearStatus();
        f.LockForRun();
        f.SavedTimeFormat = LongTimeFormat();
        SetLongTimeFormat(QStringLiteral("hh:mm"));
    });
}

// The lines and the status text are only shown: the worker posts a copy and goes on with its work.
void TWindowJobHost::AddTestLine(const QString& line)
{
    TMainForm* f = &form_;
    f->PostToWindowThread([f, line] { f->TestCenter().AppendLines(line); });
}

void TWindowJobHost::AddLogLine(const QString& line)
{
    TMainForm* f = &form_;
    f->PostToWindowThread([f, line] { f->TestLog().AppendLines(line); });
}

void TWindowJobHost::ShowStatus(const QString& text)
{
    TMainForm* f = &form_;
    f->PostToWindowThread([f, text] { f->ShowStatusText(text); });
}

bool TWindowJobHost::LogHasText()
{
    TMainForm& f = form_;
    bool hasText = false;
    f.OnWindowThread([&] { hasText = f.TestLog().PaneHasText(); });
    return hasText;
}

void TWindowJobHost::ClearTestLines()
{
    TMainForm& f = form_;
    f.OnWindowThread([&f] { f.TestCenter().ClearLines(); });
}

void TWindowJobHost::ShowTestPage()
{
    TMainForm& f = form_;
    f.OnWindowThread([&f] { f.ShowPage(f.TestCenter()); });
}

void TWindowJobHost::ResultShown()
{
    TMainForm& f = form_;
    f.OnWindowThread([&f] { f.ShowResultOpened(); });
}

void TWindowJobHost::ReportError(const Exception& e)
{
    TMainForm& f = form_;
    f.OnWindowThread([&f, &e] {
        f.JobFailed = true;
        f.ClearStatus();
        f.ShowThreadException(e);
    });
}

void TWindowJobHost::MarkFailed() { form_.JobFailed = true; }

bool TWindowJobHost::AskAbortScript(const Exception& e) { return form_.MainQueryScriptError(e); }

void TWindowJobHost::ReportStopped(const QString&)
{
    TMainForm& f = form_;
    f.OnWindowThread([&f] {
        f.JobFailed = true;
        f.ClearStatus();
    });
}

// Posts a change of the bar to the window's thread; its time there counts in the window's share.
void TWindowJobHost::postToBar(std::function<void(TMainForm&)> change)
{
    TMainForm* f = &form_;
    TProgressCost* cost = &cost_;
    f->PostToWindowThread([f, cost, change = std::move(change)] {
        const auto shown = std::chrono::steady_clock::now();
        change(*f);
        cost->windowMs += msSince(shown);
    });
    ++cost_.posts;
}

void TWindowJobHost::ProgressStart(int total)
{
    const auto start = std::chrono::steady_clock::now();
    progressTotal_ = total;
    lastProgressPost_ = TickCount();
    postToBar([total](TMainForm& f) { f.ShowJobProgress(total); });
    cost_.workerMs += msSince(start);
}

// Called as often as a job's batches come: a reading of the clock, and a post only when the bar is due.
void TWindowJobHost::Progress(int done)
{
    const auto start = std::chrono::steady_clock::now();
    ++cost_.calls;
    const uint32_t now = TickCount();
    if (done >= progressTotal_ || now - lastProgressPost_ >= kProgressInterval) {
        lastProgressPost_ = now;
        postToBar([done](TMainForm& f) { f.SetJobProgress(done); });
    }
    cost_.workerMs += msSince(start);
}
