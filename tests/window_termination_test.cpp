// A termination signal ends the window's program as closing the window does, with the exit status 0.
#include "rtl/Termination.h"
#include "support/WindowFixture.h"
#include "window/MainForm.h"

#include <QApplication>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>

namespace {

class WindowTermination : public WindowFixture {};

TEST_F(WindowTermination, SigtermQuitsTheEventLoopAndTheWindowCanClose)
{
    QuitOnTermination();
    TMainForm& f = Start();
    ASSERT_NE(f.CurrentEngine(), nullptr);
    f.SQLFileName = QStringLiteral("/tmp/never-asked.SQL");
    f.SQLModified = true;
    std::raise(SIGTERM);
    // Only a guard against a hang: the signal quits the loop at its first turn.
    QTimer::singleShot(60000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);
    form.reset();
    EXPECT_TRUE(dialogs.boxes.empty());
}

} // namespace
