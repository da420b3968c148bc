// The Test Center's description picker and clear button, in the real window.
#include "support/WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <iterator>

// GoogleTest finds PrintTo through the argument's type, so it stands outside the anonymous
// namespace below. With it a failed comparison shows the text in quotes.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// One entry of the picker: the label it shows and the description file in the Docs folder that
// belongs to it.
struct Item {
    const char* text;
    const char* file;
};

// The order is that of the picker, so an index means the same row in both: pick(5) chooses " SQL
// Delete Test" and loads Delete.txt. The labels begin with a blank, which the comparison includes.
const Item kItems[] = {
    {" Create Test Data", "Testdata.txt"},       {" Query Performance Test", "Benchmarks.txt"},
    {" Live Append Test", "Append.txt"},         {" SQL Insert Test", "Insert.txt"},
    {" SQL Update Test", "Update.txt"},          {" SQL Delete Test", "Delete.txt"},
    {" Plain Traversal Test", "Traversal.txt"},  {" Extended Traversal Test", "ExtTraversal.txt"},
    {" Concurrent Clients Test", "Clients.txt"},
};

class TestInfo : public WindowFixture {
protected:
    // Shows the Test Center page and activates the window, since QApplication::focusWidget()
    // reports a widget only in an active window. Pump lets both take effect before the test goes
    // on.
    TMainForm& StartOnTestCenter()
    {
        TMainForm& f = Start();
        WindowFrame(f).notebook()->setCurrentWidget(TestPage(f).sheet());
        f.activateWindow();
        Pump();
        return f;
    }
    // A pick as the user makes it: the item shown, then the picker reports it.
    void pick(int index)
    {
        TestPage(*form).infoCombo()->setCurrentIndex(index);
        emit TestPage(*form).infoCombo()->activated(index);
        Pump();
    }
    QString docsFile(const char* name) const { return appFolder() + QStringLiteral("Docs/") + QLatin1String(name); }
    // The memo's plain text separates lines with \n alone, so the \r\n of a file is converted
    // before the two are compared.
    static QString shown(const QByteArray& file)
    {
        return QString::fromUtf8(file).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    }
    // A file that cannot be opened gives the same empty array as an empty one, which is why the
    // first test asserts that it read something.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(TestInfo, EachItemShowsItsDescriptionInPlaceOfWhatThePaneHeld)
{
    TMainForm& f = StartOnTestCenter();
    Shoot(QStringLiteral("test-center"));
    ASSERT_EQ(TestPage(f).infoCombo()->count(), int(std::size(kItems)));
    EXPECT_EQ(TestPage(f).infoCombo()->currentIndex(), -1);
    TestPage(f).memo()->setPlainText(QStringLiteral("output of an earlier test"));
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(kItems[i].file);
        EXPECT_EQ(TestPage(f).infoCombo()->itemText(i), QLatin1String(kItems[i].text));
        // Moves the focus away in each round, so finding it on the memo afterwards shows that this
        // pick put it there.
        TestPage(f).buttons()->setFocus();
        pick(i);
        const QByteArray file = read(docsFile(kItems[i].file));
        ASSERT_FALSE(file.isEmpty());
        EXPECT_EQ(TestPage(f).memo()->toPlainText(), shown(file));
        EXPECT_EQ(QApplication::focusWidget(), TestPage(f).memo());
        EXPECT_EQ(TestPage(f).infoCombo()->currentIndex(), i);
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(TestInfo, PickingTheSameItemAgainReadsTheFileAgain)
{
    TMainForm& f = StartOnTestCenter();
    pick(5);
    EXPECT_EQ(TestPage(f).memo()->toPlainText(), shown(read(docsFile("Delete.txt"))));
    // Overwrites the copy in the test's temporary program folder; the Docs beside the program stay
    // as they are.
    QFile file(docsFile("Delete.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("SQL DELETE TEST\r\n\r\nEdited since the last pick.\r\n");
    file.close();
    // Item 5 is already the current one, so setCurrentIndex changes nothing and the activated
    // signal alone has to cause the reload.
    pick(5);
    EXPECT_EQ(TestPage(f).memo()->toPlainText(), QStringLiteral("SQL DELETE TEST\n\nEdited since the last pick.\n"));
}

TEST_F(TestInfo, AnUnreadableDescriptionIsAFileErrorAndThePaneKeepsItsText)
{
    TMainForm& f = StartOnTestCenter();
    // Gives the pane the text of Benchmarks.txt, which the failed pick below must leave in place.
    pick(1);
    const QString before = TestPage(f).memo()->toPlainText();
    ASSERT_TRUE(QFile::remove(docsFile("Append.txt")));
    // No box answer is scripted: ScriptedDialogs accepts a box that has only an OK button, while
    // one with other buttons would fail the test as an unexpected question.
    pick(2);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].type, TMsgType::Error);
    EXPECT_TRUE(dialogs.boxes[0].text.contains(docsFile("Append.txt"))) << dialogs.boxes[0].text.toStdString();
    EXPECT_EQ(TestPage(f).memo()->toPlainText(), before);
}

TEST_F(TestInfo, TheClearButtonAndEveryTestCommandEmptyThePaneAndThePicker)
{
    TMainForm& f = StartOnTestCenter();
    QAction* clear = TestPage(f).clearButton()->defaultAction();
    // The test refreshes the commands itself before it looks at isEnabled, because the button's
    // state follows the pane only when they are refreshed.
    f.RefreshCommands();
    EXPECT_FALSE(clear->isEnabled()) << "nothing to clear";

    pick(3);
    f.RefreshCommands();
    ASSERT_TRUE(clear->isEnabled());
    clear->trigger();
    EXPECT_TRUE(TestPage(f).memo()->document()->isEmpty());
    EXPECT_EQ(TestPage(f).infoCombo()->currentIndex(), -1);
    EXPECT_EQ(TestPage(f).infoCombo()->currentText(), QString());
    f.RefreshCommands();
    EXPECT_FALSE(clear->isEnabled());

    // A test command clears the description before it looks at the tables (here there are none).
    pick(4);
    // The pick before this filled the pane and set the picker to 4, so either one left uncleared
    // by the command would show in the checks.
    Trigger("ac_TestsUpdateTest");
    EXPECT_TRUE(TestPage(f).memo()->document()->isEmpty());
    EXPECT_EQ(TestPage(f).infoCombo()->currentIndex(), -1);
}

} // namespace
