#pragma once
// A real main window, headless, in a program folder of its own (so test processes never share databases),
// with its questions answered by ScriptedDialogs.
#include "support/EngineContext.h"
#include "support/ScriptedDialogs.h"
#include "support/TempFolder.h"
#include "support/WindowParts.h"
#include "window/MainForm.h"

#include <gtest/gtest.h>
#include <memory>

// The one application object of a test process, titled as the program titles it.
void EnsureApplication();

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Makes the window (start-up runs in it). Call once per test, after scripting any start-up answers.
    TMainForm& Start();
    // The program folder: a temporary copy of the Docs and SQL/AppScripts laid beside the executables.
    QString appFolder() const { return app.path() + QLatin1Char('/'); }
    // Picks the engine in the engine list as the user does; the window switches to it unless it is the one
    // in use.
    void PickEngine(const EngineContext& engine);
    // Triggers a command by its name, as a click on its menu item would.
    void Trigger(const char* actionName);
    // Lets queued events run (no waiting on the clock).
    static void Pump();
    // Runs the event loop until the running job's completion has run.
    void WaitForJob();
    // Triggers a command that starts a job and waits for the job's completion.
    void RunJob(const char* actionName);
    // Runs a statement on the window's lookup query: set-up work beside what the test does.
    void exec(const QString& sql);
    // With TARNWICK_TEST_GRABS naming a folder, the window as it stands is kept there as <name>.png, to be
    // looked at; without it, nothing.
    void Shoot(const QString& name);

    TempFolder app;
    ScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> form;
};
