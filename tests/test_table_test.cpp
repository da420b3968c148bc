// The test table against what reads it: every test has a job number and a run name of its own, its
// description among the documents, and in the window a command in the Tests menu and a button of the Test
// Center, both of which start that command.
#include "jobs/TestTable.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <set>

namespace {

TEST(TestTableEntries, NumbersAndRunNamesAreEachTestsOwn)
{
    std::set<TQueryJob> numbers = {qjRunSQL, qjOpenDataset};
    std::set<QString> names = {QStringLiteral("all")}; // run --test all means every test
    for (const TTest& test : Tests()) {
        SCOPED_TRACE(test.Title);
        EXPECT_TRUE(numbers.insert(test.Id).second) << "job number " << test.Id;
        EXPECT_TRUE(names.insert(QString::fromLatin1(test.Option).toLower()).second) << test.Option;
        EXPECT_EQ(FindTest(test.Id), &test);
        EXPECT_EQ(FindTest(QString::fromLatin1(test.Option).toUpper()), &test);
    }
}

class TestCommands : public WindowFixture {};

TEST_F(TestCommands, EachTestHasItsDescriptionAMenuCommandAndAButtonThatRunsIt)
{
    TMainForm& f = Start();
    QMenu* testsMenu = nullptr;
    for (QAction* item : f.menuBar()->actions())
        if (item->text() == QLatin1String("&Tests"))
            testsMenu = item->menu();
    ASSERT_NE(testsMenu, nullptr);
    // While a job runs every test command refuses with a box naming the job: a click that reaches the
    // command shows it.
    f.Busy = true;
    f.RunningJobName = QStringLiteral("Run SQL");
    for (const TTest& test : Tests()) {
        SCOPED_TRACE(test.Title);
        EXPECT_TRUE(QFileInfo(appFolder() + QStringLiteral("Docs/") + QLatin1String(test.Description)).isFile());
        QAction* command = f.findChild<QAction*>(QLatin1String(test.Command.Action));
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command, f.TestAction(test));
        EXPECT_TRUE(testsMenu->actions().contains(command));
        auto* button = f.findChild<QPushButton*>(QLatin1String(test.Command.Button));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QLatin1String(test.Title));
        QSignalSpy triggered(command, &QAction::triggered);
        dialogs.boxes.clear();
        button->click();
        EXPECT_EQ(triggered.count(), 1);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Run SQL\r\nis executing in another thread."));
    }
    f.Busy = false;
}

} // namespace
