// The action list and the main menu, and the wiring of every command, control and event to its handler.
#include "window/MainForm.h"

#include "jobs/TestTable.h"
#include "window/ActionHint.h"
#include "window/Icons.h"
#include "window/pages/BrowseDataPage.h"
#include "window/pages/SqlCenterPage.h"
#include "window/pages/TestLogPage.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

// The text of a list's or grid's current item to the clipboard.
void CopyCurrentValue(const QAbstractItemView* view)
{
    const QModelIndex current = view->currentIndex();
    const QVariant value = current.isValid() ? current.data(Qt::DisplayRole) : QVariant();
    if (value.canConvert<QString>())
        QGuiApplication::clipboard()->setText(value.toString());
}

// A command of the window: its name, menu category, caption, hint (see SetActionHint), key and picture
// (-1 for none). The window's keys reach it wherever the focus is in the window.
QAction* makeAction(QWidget* window, const char* name, const char* category, const char* caption, const char* hint,
                    const QKeySequence& key, int picture)
{
    auto* a = new QAction(QString::fromLatin1(caption), window);
    a->setObjectName(QLatin1String(name));
    a->setProperty("Category", QLatin1String(category));
    SetActionHint(a, QString::fromLatin1(hint));
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    if (picture >= 0)
        a->setIcon(CommandIcon(picture));
    window->addAction(a);
    return a;
}

} // namespace

void TMainForm::CreateActions()
{
    struct Def {
        QAction** target;
        const char* name;
        const char* category;
        const char* caption;
        const char* hint;
        QKeySequence key;
        int picture;
    };
    const Def defs[] = {
        {&ac_FileNewSQL, "ac_FileNewSQL", "File", "&New SQL", "New SQL", {}, 1},
        {&ac_FileNewLog, "ac_FileNewLog", "File", "New &Log", "New log", {}, 20},
        {&ac_FileOpen, "ac_FileOpen", "File", "&Open...", "", {}, 2},
        {&ac_FileSave, "ac_FileSave", "File", "&Save", "", {}, 4},
        {&ac_FileSaveAs, "ac_FileSaveAs", "File", "Save &As...", "", {}, -1},
        {&ac_FilePrint, "ac_FilePrint", "File", "&Print...", "", {}, 7},
        {&ac_FilePrintSetup, "ac_FilePrintSetup", "File", "P&rint Setup...", "Open Print Setup dialog", {}, -1},
        {&ac_FileExit, "ac_FileExit", "File", "E&xit", "Exit", {}, -1},
        {&ac_EditUndo, "ac_EditUndo", "Edit", "&Undo", "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), -1},
        {&ac_EditCut, "ac_EditCut", "Edit", "Cu&t", "Cut", QKeySequence(Qt::CTRL | Qt::Key_X), 12},
        {&ac_EditCopy, "ac_EditCopy", "Edit", "&Copy", "Copy", QKeySequence(QKeySequence::Copy), 13},
        {&ac_EditPaste, "ac_EditPaste", "Edit", "&Paste", "Paste", QKeySequence(QKeySequence::Paste), 14},
        {&ac_DataDatabase, "ac_DataDatabase", "Data", "&Change Database", "Change database", QKeySequence(Qt::Key_F5),
         15},
        {&ac_DataRequestLive, "ac_DataRequestLive", "Data", "&RequestLive", "", {}, -1},
        {&ac_DataRunSQL, "ac_DataRunSQL", "Data", "&Run SQL", "Run SQL|Prepare and run SQL", QKeySequence(Qt::Key_F9),
         19},
        {&ac_DataOpenDataset, "ac_DataOpenDataset", "Data", "&Open Dataset", "Open|Open dataset", {}, 2},
        {&ac_DataCloseDataset, "ac_DataCloseDataset", "Data", "&Close Dataset", "Close|Close dataset", {}, 3},
        {&ac_TestsCompareResults,
         "ac_TestsCompareResults",
         "Tests",
         "Co&mpare Results...",
         "Compare Results|Compare and chart the stored runs",
         {},
         -1},
        {&ac_HelpReadMe, "ac_HelpReadMe", "Help", "&ReadMe", "View ReadMe|Click to view ReadMe",
         QKeySequence(Qt::Key_F1), 16},
        {&ac_HelpAbout, "ac_HelpAbout", "Help", "&About...", "About", {}, -1},
    };
    for (const Def& d : defs) {
        // The test commands, one per test of the test table, come before Compare Results.
        if (d.target == &ac_TestsCompareResults)
            for (const TTest& test : Tests())
                testActions_[test.Id] =
                    makeAction(this, test.Command.Action, "Tests", test.Command.Caption, test.Command.Hint, {}, -1);
        *d.target = makeAction(this, d.name, d.category, d.caption, d.hint, d.key, d.picture);
    }
    SetDocumentKeys();
    ac_DataRequestLive->setCheckable(true);
    ac_HelpReadMe->setCheckable(true);
    ac_DataRequestLive->setChecked(true);
    ac_DataCloseDataset->setEnabled(false);
    pasteIdle_ = new QAction(CommandIcon(14), QStringLiteral("&Paste"), this);
    pasteIdle_->setToolTip(ac_EditPaste->toolTip());
    CreateMainMenu();
}

void TMainForm::CreateMainMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    auto item = [](QMenu* menu, QAction* a, const char* name) {
        menu->addAction(a);
        (void)name; // menu items are the actions themselves; their names are the actions' names
    };
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    item(file, ac_FileNewSQL, "File_NewSQL");
    item(file, ac_FileNewLog, "File_NewLog");
    item(file, ac_FileOpen, "File_Open");
    file->addSeparator();
    item(file, ac_FileSave, "File_Save");
    item(file, ac_FileSaveAs, "File_SaveAs");
    file->addSeparator();
    // Print from the menu has its own item: it asks the print dialog first, the tool bar's print does not.
    File_Print = new QAction(ac_FilePrint->icon(), ac_FilePrint->text(), this);
    File_Print->setObjectName(QStringLiteral("File_Print"));
    connect(ac_FilePrint, &QAction::changed, File_Print, [this] {
        File_Print->setEnabled(ac_FilePrint->isEnabled());
        File_Print->setText(ac_FilePrint->text());
    });
    file->addAction(File_Print);
    item(file, ac_FilePrintSetup, "File_PrintSetup");
    file->addSeparator();
    item(file, ac_FileExit, "File_Exit");
    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    item(edit, ac_EditUndo, "Edit_Undo");
    edit->addSeparator();
    item(edit, ac_EditCut, "Edit_Cut");
    item(edit, ac_EditCopy, "Edit_Copy");
    item(edit, ac_EditPaste, "Edit_Paste");
    QMenu* data = bar->addMenu(QStringLiteral("&Data"));
    item(data, ac_DataDatabase, "Data_Database");
    data->addSeparator();
    item(data, ac_DataRequestLive, "Data_RequestLive");
    data->addSeparator();
    item(data, ac_DataRunSQL, "Data_RunSQL");
    item(data, ac_DataOpenDataset, "Data_OpenDataset");
    item(data, ac_DataCloseDataset, "Data_CloseDataset");
    QMenu* tests = bar->addMenu(QStringLiteral("&Tests"));
    // The test data stand apart from the tests that run on them.
    for (const TTest& test : Tests()) {
        item(tests, TestAction(test), test.Command.Action);
        if (test.Before.Start == TTestStart::FreshTables)
            tests->addSeparator();
    }
    tests->addSeparator();
    item(tests, ac_TestsCompareResults, "Tests_CompareResults");
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    item(help, ac_HelpReadMe, "Help_ReadMe");
    item(help, ac_HelpAbout, "Help_About");
}

void TMainForm::SetDocumentKeys()
{
    // The platform's standard keys of the document commands (the action table gives these none). New goes to
    // the document of the page the focus entered last: the log on the Test Log page, else the SQL document.
    auto key = [](QAction* a, QKeySequence::StandardKey k) {
        a->setShortcuts(k);
        a->setShortcutContext(Qt::WindowShortcut);
    };
    const bool log = enteredPage_ == testLog_;
    ac_FileNewSQL->setShortcuts(log ? QList<QKeySequence>() : QKeySequence::keyBindings(QKeySequence::New));
    ac_FileNewLog->setShortcuts(log ? QKeySequence::keyBindings(QKeySequence::New) : QList<QKeySequence>());
    ac_FileNewSQL->setShortcutContext(Qt::WindowShortcut);
    ac_FileNewLog->setShortcutContext(Qt::WindowShortcut);
    key(ac_FileOpen, QKeySequence::Open);
    key(ac_FileSave, QKeySequence::Save);
    // Exit: where the platform's scheme has no key for it, the key most desktops use.
    const QList<QKeySequence> quit = QKeySequence::keyBindings(QKeySequence::Quit);
    ac_FileExit->setShortcuts(quit.isEmpty() ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Q)} : quit);
    ac_FileExit->setShortcutContext(Qt::WindowShortcut);
}

void TMainForm::ConnectHandlers()
{
    auto on = [this](QAction* a, void (TMainForm::*handler)()) {
        connect(a, &QAction::triggered, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    };
    on(ac_FileNewSQL, &TMainForm::ac_FileNewSQLExecute);
    on(ac_FileNewLog, &TMainForm::ac_FileNewLogExecute);
    on(ac_FileOpen, &TMainForm::ac_FileOpenExecute);
    on(ac_FileSave, &TMainForm::ac_FileSaveExecute);
    on(ac_FileSaveAs, &TMainForm::ac_FileSaveAsExecute);
    on(ac_DataDatabase, &TMainForm::ac_DataDatabaseExecute);
    on(ac_HelpAbout, &TMainForm::ac_HelpAboutExecute);
    on(ac_HelpReadMe, &TMainForm::ac_HelpReadMeExecute);
    on(ac_FilePrint, &TMainForm::TBItemPrintClick); // only the tool-bar item shows the action itself
    on(File_Print, &TMainForm::File_PrintClick);
    on(ac_FilePrintSetup, &TMainForm::ac_FilePrintSetupExecute);
    for (const TTest& test : Tests())
        connect(TestAction(test), &QAction::triggered, this,
                [this, &test] { Guarded([this, &test] { TestCommandExecute(test); }); });
    on(ac_TestsCompareResults, &TMainForm::ac_TestsCompareResultsExecute);
    on(ac_DataRunSQL, &TMainForm::ac_DataRunSQLExecute);
    on(ac_DataOpenDataset, &TMainForm::ac_DataOpenDatasetExecute);
    on(ac_DataCloseDataset, &TMainForm::ac_DataCloseDatasetExecute);
    // RequestLive keeps its own tick: the handler flips it (and refuses while a job runs).
    connect(ac_DataRequestLive, &QAction::triggered, this, [this] {
        ac_DataRequestLive->setChecked(!ac_DataRequestLive->isChecked());
        Guarded([this] { ac_DataRequestLiveExecute(); });
    });
    connect(ac_FileExit, &QAction::triggered, this, &QWidget::close);
    for (QAction* a : {ac_EditUndo, ac_EditCut, ac_EditCopy, ac_EditPaste})
        connect(a, &QAction::triggered, this, [this, a] { EditCommand(a); });
    ConnectPageHandlers();
    connect(DBEngineCombo, qOverload<int>(&QComboBox::activated), this,
            [this] { Guarded([this] { DBEngineComboChange(); }); });
    connect(DatabaseCombo, qOverload<int>(&QComboBox::activated), this,
            [this] { Guarded([this] { DatabaseComboChange(); }); });
    // The window sees F1 and Escape before the focused control does.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &TMainForm::FocusChanged);
    connect(NoteBook->tabBar(), &QTabBar::tabBarClicked, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { Guarded([this] { NoteBookChange(); }); }, Qt::QueuedConnection);
    });
}

void TMainForm::ConnectPageHandlers()
{
    // The pages' events to the window's handlers, run as the event loop runs them.
    auto on = [this](auto* page, auto signal, void (TMainForm::*handler)()) {
        connect(page, signal, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    };
    on(browseData_, &TBrowseDataPage::EditInGridToggled, &TMainForm::EditableCBClick);
    on(sqlCenter_, &TSqlCenterPage::ClearRequested, &TMainForm::tbtn_ClearSQLMemoClick);
    on(sqlCenter_, &TSqlCenterPage::QueryPicked, &TMainForm::QueryComboChange);
    on(sqlCenter_, &TSqlCenterPage::SQLModeChosen, &TMainForm::SQLRadioClick);
    on(sqlCenter_, &TSqlCenterPage::ScriptModeChosen, &TMainForm::ScriptRadioClick);
    on(sqlCenter_, &TSqlCenterPage::TextChanged, &TMainForm::SQLMemoChange);
    connect(testLog_, &TTestLogPage::Changed, this, [this] { LogModified = true; });
}

void TMainForm::EditCommand(QAction* action)
{
    QWidget* w = QApplication::focusWidget();
    auto* text = qobject_cast<QPlainTextEdit*>(w);
    auto* line = qobject_cast<QLineEdit*>(w);
    if (auto* combo = qobject_cast<QComboBox*>(w))
        line = combo->lineEdit();
    if (action == ac_EditUndo) {
        if (text)
            text->undo();
        else if (line)
            line->undo();
    } else if (action == ac_EditCut) {
        if (text)
            text->cut();
        else if (line)
            line->cut();
    } else if (action == ac_EditCopy) {
        if (text)
            text->copy();
        else if (line)
            line->copy();
        else if (auto* view = qobject_cast<QAbstractItemView*>(w))
            CopyCurrentValue(view); // what the view itself does with the copy key, which the command now has
    } else if (action == ac_EditPaste) {
        if (text)
            text->paste();
        else if (line)
            line->paste();
    }
}

void TMainForm::SetPasteAttached(bool attached) { TBItemPaste->setDefaultAction(attached ? ac_EditPaste : pasteIdle_); }
