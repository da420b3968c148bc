// Working the window from the keyboard: the data grids let the focus go with Ctrl+Tab, the navigator and
// "Edit in grid" are reached by keys, Insert and Down on the last row add records; the platform's document
// and edit keys, none serving two commands; a file that is not text is not opened as a document.
#include "db/DataSet.h"
#include "support/WindowFixture.h"
#include "window/grid/GridNavigator.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <map>

namespace {

class WindowKeys : public WindowFixture {
protected:
    // An editable result of three records on the Browse Data page, "Edit in grid" ticked, the grid focused.
    TMainForm& editableResult()
    {
        TMainForm& f = Start();
        activate();
        exec(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, Name VARCHAR(20))"));
        for (int i = 1; i <= 3; ++i)
            exec(QStringLiteral("INSERT INTO T (ID, Name) VALUES (%1, 'n%1')").arg(i));
        SqlPage(f).memo()->setPlainText(QStringLiteral("select * from T"));
        RunJob("ac_DataRunSQL");
        WindowFrame(f).notebook()->setCurrentWidget(DataPage(f).sheet());
        Pump();
        f.RefreshCommands(); // the idle moment after the run: "Edit in grid" is enabled for the live result
        DataPage(f).editable()->setChecked(true);
        Pump();
        DataPage(f).grid()->setFocus();
        Pump();
        return f;
    }
    void activate()
    {
        form->activateWindow();
        QApplication::setActiveWindow(form.get());
        Pump();
    }
    // A key press as the user gives it: after the idle moment in which the window updates its commands.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        form->RefreshCommands();
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, Qt::Key(k), mods);
        Pump();
    }
    static QWidget* focus() { return QApplication::focusWidget(); }
    bool inGrid() const
    {
        return focus() && (focus() == DataPage(*form).grid() || DataPage(*form).grid()->isAncestorOf(focus()));
    }
};

TEST_F(WindowKeys, TabMovesBetweenCellsAndCtrlTabLeavesTheGridForTheNavigatorAndEditInGrid)
{
    TMainForm& f = editableResult();
    ASSERT_TRUE(inGrid());
    const int column = DataPage(f).grid()->currentIndex().column();
    key(Qt::Key_Tab);
    EXPECT_TRUE(inGrid());
    EXPECT_NE(DataPage(f).grid()->currentIndex().column(), column);

    // Ctrl+Tab leaves the grid forward, Ctrl+Shift+Tab back onto the tool bar's navigator.
    key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_FALSE(inGrid());
    DataPage(f).grid()->setFocus();
    Pump();
    key(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_NE(focus(), nullptr);
    EXPECT_EQ(focus()->parentWidget(), DataPage(f).navigator()) << focus()->objectName().toStdString();

    // Shift+Tab walks back over the navigator's buttons to the Insert button, and Space presses it.
    QToolButton* insert = DataPage(f).navigator()->Button(TNavigateBtn::Insert);
    for (int i = 0; i < 10 && focus() != insert; ++i)
        key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(focus(), insert);
    key(Qt::Key_Space);
    EXPECT_EQ(f.MainDataSet()->State(), dsInsert);
    f.MainDataSet()->Cancel();
    Pump();

    // On back to "Edit in grid", which Space unticks.
    for (int i = 0; i < 10 && focus() != DataPage(f).editable(); ++i)
        key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(focus(), DataPage(f).editable());
    key(Qt::Key_Space);
    EXPECT_FALSE(DataPage(f).editable()->isChecked());
}

TEST_F(WindowKeys, InsertAndDownOnTheLastRowAddRecords)
{
    TMainForm& f = editableResult();
    QTableView* grid = DataPage(f).grid();
    ASSERT_TRUE(inGrid());

    // Insert: a new record before the current one; Escape drops it.
    key(Qt::Key_Insert);
    EXPECT_EQ(f.MainDataSet()->State(), dsInsert);
    EXPECT_EQ(grid->model()->rowCount(), 4);
    key(Qt::Key_Escape);
    EXPECT_EQ(f.MainDataSet()->State(), dsBrowse);
    EXPECT_EQ(grid->model()->rowCount(), 3);

    // Down on a row that is not the last moves; on the last row it appends a record after it.
    grid->setCurrentIndex(grid->model()->index(1, 0));
    Pump();
    key(Qt::Key_Down);
    EXPECT_EQ(f.MainDataSet()->State(), dsBrowse);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    key(Qt::Key_Down);
    ASSERT_EQ(f.MainDataSet()->State(), dsInsert);
    EXPECT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(grid->currentIndex().row(), 3);

    // Up from it, with nothing typed, drops it; Down appends it again.
    key(Qt::Key_Up);
    EXPECT_EQ(f.MainDataSet()->State(), dsBrowse);
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    key(Qt::Key_Down);
    ASSERT_EQ(f.MainDataSet()->State(), dsInsert);

    // Typed values and Enter post it.
    grid->setCurrentIndex(grid->model()->index(3, 0));
    QTest::keyClicks(grid, QStringLiteral("9"));
    Pump();
    key(Qt::Key_Return);
    if (f.MainDataSet()->State() == dsInsert)
        key(Qt::Key_Return);
    EXPECT_EQ(f.MainDataSet()->State(), dsBrowse);
    EXPECT_EQ(f.TableRecordCount(QStringLiteral("T")), 4);

    // Without "Edit in grid" neither key adds a record.
    DataPage(f).editable()->setChecked(false);
    Pump();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(grid->model()->rowCount() - 1, 0));
    Pump();
    key(Qt::Key_Insert);
    key(Qt::Key_Down);
    EXPECT_EQ(f.MainDataSet()->State(), dsBrowse);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(WindowKeys, DocumentKeysRunNewOpenSaveAndExit)
{
    TMainForm& f = Start();
    activate();
    const QString sqlFile = app.sub(QStringLiteral("SQL/Keys.SQL"));
    {
        QFile file(sqlFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("select 1\r\n");
    }
    SqlPage(f).memo()->setFocus();
    Pump();
    dialogs.fileAnswers.push_back(sqlFile);
    key(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(f.SQLFileName, sqlFile);
    EXPECT_EQ(SqlPage(f).memo()->toPlainText(), QStringLiteral("select 1"));

    SqlPage(f).memo()->setPlainText(QStringLiteral("select 2"));
    key(Qt::Key_S, Qt::ControlModifier);
    {
        QFile file(sqlFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("select 2\r\n"));
    }

    key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(f.SQLFileName, QStringLiteral("New.SQL"));
    EXPECT_TRUE(SqlPage(f).memo()->toPlainText().isEmpty());

    // On the Test Log page the same key makes a new log.
    WindowFrame(f).notebook()->setCurrentWidget(LogPage(f).sheet());
    Pump();
    LogPage(f).memo()->setPlainText(QStringLiteral("a line"));
    LogPage(f).memo()->setFocus();
    Pump();
    key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(LogPage(f).memo()->toPlainText().isEmpty());

    key(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(f.isVisible()) << "Ctrl+Q closes the window";
    EXPECT_TRUE(dialogs.AllUsed());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Copy and Paste carry the platform's keys as Cut does, which the Edit menu shows; no key serves two commands
// on any page; the keys work in the memos and a grid still copies its current value.
TEST_F(WindowKeys, CopyAndPasteHaveTheStandardKeysAndNoKeyServesTwoCommands)
{
    TMainForm& f = Start();
    activate();
    EXPECT_EQ(Action(f, "ac_EditCut")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
    EXPECT_EQ(Action(f, "ac_EditCopy")->shortcut(), QKeySequence(QKeySequence::Copy));
    EXPECT_EQ(Action(f, "ac_EditPaste")->shortcut(), QKeySequence(QKeySequence::Paste));
    EXPECT_EQ(Action(f, "ac_EditCopy")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    EXPECT_EQ(Action(f, "ac_EditPaste")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
    QMenu* edit = nullptr;
    for (QAction* a : f.menuBar()->actions())
        if (a->text() == QLatin1String("&Edit"))
            edit = a->menu();
    ASSERT_NE(edit, nullptr);
    for (QAction* a : {Action(f, "ac_EditCut"), Action(f, "ac_EditCopy"), Action(f, "ac_EditPaste")})
        EXPECT_TRUE(edit->actions().contains(a)) << a->objectName().toStdString();

    for (QWidget* page : {SqlPage(f).sheet(), DataPage(f).sheet(), TestPage(f).sheet(), LogPage(f).sheet()}) {
        SCOPED_TRACE(page->objectName().toStdString());
        WindowFrame(f).notebook()->setCurrentWidget(page);
        Pump();
        std::map<QString, QString> owner;
        for (const QAction* a : f.findChildren<QAction*>()) {
            for (const QKeySequence& k : a->shortcuts()) {
                const QString key = k.toString(QKeySequence::PortableText);
                const auto [at, added] = owner.emplace(key, a->objectName());
                EXPECT_TRUE(added) << key.toStdString() << " serves " << at->second.toStdString() << " and "
                                   << a->objectName().toStdString();
            }
        }
    }

    // Ctrl+C in the SQL memo, Ctrl+V in the log.
    WindowFrame(f).notebook()->setCurrentWidget(SqlPage(f).sheet());
    Pump();
    SqlPage(f).memo()->setPlainText(QStringLiteral("select 42"));
    SqlPage(f).memo()->selectAll();
    SqlPage(f).memo()->setFocus();
    Pump();
    QApplication::clipboard()->clear();
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("select 42"));
    WindowFrame(f).notebook()->setCurrentWidget(LogPage(f).sheet());
    Pump();
    LogPage(f).memo()->clear();
    LogPage(f).memo()->setFocus();
    Pump();
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(LogPage(f).memo()->toPlainText(), QStringLiteral("select 42"));
}

TEST_F(WindowKeys, CtrlCInAGridCopiesItsCurrentValue)
{
    TMainForm& f = editableResult();
    ASSERT_TRUE(inGrid());
    DataPage(f).grid()->setCurrentIndex(DataPage(f).grid()->model()->index(1, 1));
    Pump();
    QApplication::clipboard()->clear();
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("n2"));
    EXPECT_EQ(f.MainDataSet()->State(), dsBrowse);
}

TEST_F(WindowKeys, AFileThatIsNotTextIsRefusedAndTheDocumentStays)
{
    TMainForm& f = Start();
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"Picture.SQL", QByteArray::fromHex("89504e470d0a1a0a0000000d49484452")}, // a PNG's first bytes
        {"Binary.SQL", QByteArray("select\0\x01\x02", 9)},
        {"Bad.log", QByteArray("\xff\xfe\xfd not text")},
    };
    SqlPage(f).memo()->setPlainText(QStringLiteral("select 42"));
    LogPage(f).memo()->setPlainText(QStringLiteral("a log line"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = app.sub(QStringLiteral("SQL/")) + QLatin1String(c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        dialogs.fileAnswers.push_back(path);
        WindowFrame(f).notebook()->setCurrentWidget(
            QString::fromLatin1(c.name).endsWith(QLatin1String(".log")) ? LogPage(f).sheet() : SqlPage(f).sheet());
        Pump();
        Trigger("ac_FileOpen");
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].type, TMsgType::Error);
        EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("\"%1\" is not a text file.").arg(path));
        dialogs.boxes.clear();
        EXPECT_EQ(SqlPage(f).memo()->toPlainText(), QStringLiteral("select 42"));
        EXPECT_EQ(LogPage(f).memo()->toPlainText(), QStringLiteral("a log line"));
        EXPECT_EQ(f.SQLFileName, QStringLiteral("New.SQL"));
        EXPECT_EQ(f.LogFileName, QStringLiteral("New.log"));
    }
}

} // namespace
