// The window's page retitling, focus memory and keys.
#include "support/WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

#include "window/pages/TestCenterPage.h"
#include "window/pages/TestLogPage.h"

namespace {

class PageBehaviour : public WindowFixture {
protected:
    void showPage(QWidget* page)
    {
        WindowFrame(*form).notebook()->setCurrentWidget(page);
        form->NoteBookChange();
        Pump();
    }
    void press(int key)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        Pump();
    }
};

TEST_F(PageBehaviour, EachPageRetitlesTheFileCommands)
{
    TMainForm& f = Start();
    f.activateWindow();
    struct Case {
        QWidget* page;
        const char* open;
        const char* openHint;
        const char* print;
        const char* ext;
    } cases[] = {
        {LogPage(f).sheet(), "&Open Log...", "Open Log|Open Log file", "&Print Log", ".log"},
        {DataPage(f).sheet(), "&Open...", "Open file", "&Print...", ".log"},
        {TestPage(f).sheet(), "&Open...", "Open file", "&Print Test Info", ".log"},
        {SqlPage(f).sheet(), "&Open SQL...", "Open SQL|Open SQL file", "&Print SQL", ".SQL"},
        {DataPage(f).sheet(), "&Open...", "Open file", "&Print...", ".SQL"},
    };
    for (const Case& c : cases) {
        showPage(c.page);
        EXPECT_EQ(Action(f, "ac_FileOpen")->text(), QLatin1String(c.open));
        EXPECT_EQ(Action(f, "ac_FileOpen")->property("Hint").toString(), QLatin1String(c.openHint));
        EXPECT_EQ(Action(f, "ac_FilePrint")->text(), QLatin1String(c.print));
        EXPECT_EQ(f.DocumentExt, QLatin1String(c.ext));
    }
    showPage(SqlPage(f).sheet());
    EXPECT_EQ(Action(f, "ac_FileSaveAs")->text(), QStringLiteral("Save SQL &As..."));
    EXPECT_EQ(Action(f, "ac_FileSave")->toolTip(), QStringLiteral("Save SQL"));
}

TEST_F(PageBehaviour, SwitchingPagesClearsTheStatusUnlessAJobRunsOrAResultIsOpen)
{
    TMainForm& f = Start();
    f.Statement().InfoText1 = QStringLiteral("Execution time: 5 ms");
    f.Busy = true;
    showPage(DataPage(f).sheet());
    EXPECT_FALSE(f.Statement().InfoText1.isEmpty());
    f.Busy = false;
    showPage(LogPage(f).sheet());
    EXPECT_TRUE(f.Statement().InfoText1.isEmpty());
}

TEST_F(PageBehaviour, F1OpensTheReadMeAtThePagesTopicAndNeverClosesIt)
{
    TMainForm& f = Start();
    f.activateWindow();
    showPage(TestPage(f).sheet());
    Action(f, "ac_HelpReadMe")->trigger(); // F1 while the panel is hidden is the ReadMe command's shortcut
    Pump();
    EXPECT_TRUE(SqlPage(f).helpPanel()->isVisible());
    EXPECT_EQ(WindowFrame(f).notebook()->currentWidget(), SqlPage(f).sheet());
    ASSERT_NE(SqlPage(f).helpTree()->currentItem(), nullptr);
    EXPECT_EQ(SqlPage(f).helpTree()->currentItem()->text(0), QStringLiteral("Test Center"));
    press(Qt::Key_F1);
    EXPECT_TRUE(SqlPage(f).helpPanel()->isVisible());
    EXPECT_EQ(WindowFrame(f).notebook()->currentWidget(), SqlPage(f).sheet());
    // From another page, F1 brings the panel back to the front at that page's topic.
    WindowFrame(f).notebook()->setCurrentWidget(LogPage(f).sheet());
    ASSERT_FALSE(SqlPage(f).helpPanel()->isHidden());
    press(Qt::Key_F1);
    EXPECT_EQ(WindowFrame(f).notebook()->currentWidget(), SqlPage(f).sheet());
    EXPECT_EQ(SqlPage(f).helpTree()->currentItem()->text(0), QStringLiteral("Test Log"));
    EXPECT_TRUE(Action(f, "ac_HelpReadMe")->isChecked());
}

TEST_F(PageBehaviour, FocusMemoryAndToolBarGuards)
{
    TMainForm& f = Start();
    f.activateWindow();
    SqlPage(f).memo()->setFocus();
    Pump();
    EXPECT_EQ(f.LastControl, SqlPage(f).memo());
    // A tool-bar combo takes Paste off the tool bar while it has the focus ...
    SqlPage(f).queryCombo()->setFocus();
    Pump();
    EXPECT_NE(WindowFrame(f).item("TBItemPaste")->defaultAction(), Action(f, "ac_EditPaste"));
    SqlPage(f).memo()->setFocus();
    Pump();
    EXPECT_EQ(WindowFrame(f).item("TBItemPaste")->defaultAction(), Action(f, "ac_EditPaste"));
    // ... and while a job runs it hands the focus back to the last working control.
    f.Busy = true;
    SqlPage(f).queryCombo()->setFocus();
    Pump();
    EXPECT_EQ(QApplication::focusWidget(), SqlPage(f).memo());
    f.Busy = false;
    // Escape while nothing prints is left to the focused control.
    EXPECT_FALSE(f.FormKeyDown(Qt::Key_Escape));
}

} // namespace

#include "window/PrntMemo.h"

#include <QFileInfo>
#include <QPrinter>

namespace {

TEST_F(PageBehaviour, PrintsTheActivePaneFromTheMenuAfterTheDialogAndFromTheToolBarAtOnce)
{
    TMainForm& f = Start();
    const QString pdf = app.sub(QStringLiteral("out.pdf"));
    CurrentPrinter().setOutputFormat(QPrinter::PdfFormat);
    CurrentPrinter().setOutputFileName(pdf);
    showPage(TestPage(f).sheet());
    for (int i = 0; i < 200; ++i)
        TestPage(f).memo()->appendPlainText(QStringLiteral("line %1").arg(i));
    // The menu item asks first; declining prints nothing.
    dialogs.printAnswers = {false};
    Action(f, "File_Print")->trigger();
    EXPECT_FALSE(QFileInfo::exists(pdf));
    // The tool-bar item prints at once.
    Action(f, "ac_FilePrint")->trigger();
    EXPECT_TRUE(QFileInfo::exists(pdf));
    // Escape during a job stops it and says so.
    int drawn = 0;
    f.PrintControl().OnLineDrawn = [&](int line, int, int) {
        drawn = line + 1;
        if (line == 4)
            f.FormKeyDown(Qt::Key_Escape);
    };
    dialogs.boxAnswers = {mbOK};
    Action(f, "ac_FilePrint")->trigger();
    EXPECT_EQ(drawn, 5);
    ASSERT_FALSE(dialogs.boxes.empty());
    EXPECT_EQ(dialogs.boxes.back().text, QStringLiteral("Printing aborted"));
    f.PrintControl().OnLineDrawn = nullptr;
    // Printer setup is refused while a job runs.
    f.Busy = true;
    Action(f, "ac_FilePrintSetup")->trigger();
    f.Busy = false;
    EXPECT_TRUE(dialogs.AllUsed());
}

// A hidden log takes a job's lines later than a shown one, never in another form: every sequence of calls leaves
// the text that appending each call at once leaves, whichever way the waiting lines are brought in.
TEST_F(PageBehaviour, AHiddenLogShowsAJobsLinesAsTheyWouldHaveComeAtOnce)
{
    TMainForm& f = Start();
    f.show();
    TTestLogPage& log = f.TestLog();
    const std::vector<QStringList> sequences = {
        {QString(), QStringLiteral("[ Test ]\r\n  Database: x"), QStringLiteral("line")},
        {QString(), QString(), QStringLiteral("a")},
        {QStringLiteral("\r\n[ Next ]"), QString(), QStringLiteral("b\r\n")},
    };
    enum class Reader { Lines, Shown, JobEnd };
    for (const Reader reader : {Reader::Lines, Reader::Shown, Reader::JobEnd}) {
        for (const bool startEmpty : {true, false}) {
            for (const QStringList& calls : sequences) {
                SCOPED_TRACE(calls.join(u'|').toStdString());
                QPlainTextEdit direct;
                showPage(&f.TestCenter());
                ASSERT_FALSE(log.isVisible());
                log.SetText(startEmpty ? QString() : QStringLiteral("before"));
                direct.setPlainText(log.Text());
                bool anyText = !startEmpty;
                for (const QString& call : calls) {
                    log.AppendLines(call);
                    direct.appendPlainText(QString(call).replace(QLatin1String("\r\n"), QLatin1String("\n")));
                    anyText = anyText || !call.isEmpty();
                    EXPECT_EQ(log.PaneHasText(), anyText);
                }
                if (reader == Reader::Shown)
                    showPage(&log);
                else if (reader == Reader::JobEnd)
                    log.ShowWaitingLines();
                EXPECT_EQ(log.Lines().join(u'\n'), direct.toPlainText());
                EXPECT_EQ(LogPage(f).memo()->toPlainText(), direct.toPlainText());
                // A shown log takes lines at once.
                showPage(&log);
                ASSERT_TRUE(log.isVisible());
                log.AppendLines(QStringLiteral("shown"));
                direct.appendPlainText(QStringLiteral("shown"));
                EXPECT_EQ(LogPage(f).memo()->toPlainText(), direct.toPlainText());
            }
        }
    }
}

} // namespace
