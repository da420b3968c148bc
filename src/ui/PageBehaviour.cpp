// Page retitling, the focus memory and the window keys: the file commands take the titles of the page the
// focus entered last, the window remembers where the user works, and F1 / Escape are served first.
#include "core/MainForm.h"

#include "db/DataSet.h"
#include "ui/PrntMemo.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// Keeps the shared file actions, the document extension and the focus memory in step with the page
// in use. A focus change or a page change leads to EnterPage, which runs the page's enter method
// once and records the page in enteredPage_. FocusChanged stores the last control used, overall
// and for each half of the SQL page, and NoteBookChange reads it back to restore the focus.
// FormKeyDown tells its caller whether it used up the key.
void retitle(QAction* a, const char* caption, const char* hint)
{
    const QString h = QLatin1String(hint);
    // A bar splits the hint: "Open SQL|Open SQL file" gives the tool tip "Open SQL" and the status
    // tip "Open SQL file". Without one, as in "Print SQL", both get the whole text.
    const int bar = int(h.indexOf(u'|'));
    a->setText(QLatin1String(caption));
    a->setToolTip(bar < 0 ? h : h.left(bar));
    a->setStatusTip(bar < 0 ? h : h.mid(bar + 1));
    a->setProperty("Hint", h);
}

} // namespace

void TMainForm::NoteBookChange()
{
    QWidget* page = NoteBook->currentWidget();
    QWidget* target = nullptr;
    // isHidden asks only whether the panel itself was hidden, so the answer holds even while its
    // page is not on screen; isVisible would not do here.
    if (page == SQLSheet)
        target = !HelpPanel->isHidden() ? HelpControl : SQLControl;
    else if (page == DataSheet)
        target = DataGrid;
    else if (page == TestSheet)
        target = ButtonsPanel;
    else if (page == LogSheet)
        target = LogMemo;
    if (target)
        target->setFocus();
    EnterPage(page); // a page shown anew is entered even when the focus could not move into it
    const TDataSet* main = MainDataSet();
    // The status is kept while a job runs or the main dataset is open; a missing dataset counts as
    // closed.
    if (!Busy && !(main && main->Active()))
        ClearStatus();
}

void TMainForm::SQLSheetEnter()
{
    retitle(ac_FileOpen, "&Open SQL...", "Open SQL|Open SQL file");
    retitle(ac_FileSave, "&Save SQL", "Save SQL|Save SQL file");
    retitle(ac_FileSaveAs, "Save SQL &As...", "Save SQL as|Save SQL file as");
    retitle(ac_FilePrint, "&Print SQL", "Print SQL");
    DocumentExt = QStringLiteral(".SQL");
}

// DocumentExt is not touched here, so it keeps the value set by the SQL or log page entered
// before.
void TMainForm::DataSheetEnter()
{
    retitle(ac_FileOpen, "&Open...", "Open file");
    retitle(ac_FileSave, "&Save", "Save file");
    retitle(ac_FileSaveAs, "Save &As...", "Save file as");
    retitle(ac_FilePrint, "&Print...", "Print");
}

void TMainForm::TestSheetEnter()
{
    retitle(ac_FileOpen, "&Open...", "Open file");
    retitle(ac_FileSave, "&Save", "Save file");
    retitle(ac_FileSaveAs, "Save &As...", "Save file as");
    retitle(ac_FilePrint, "&Print Test Info", "Print Test Info");
    ButtonsPanel->setFocus();
}

void TMainForm::LogSheetEnter()
{
    retitle(ac_FileOpen, "&Open Log...", "Open Log|Open Log file");
    retitle(ac_FileSave, "&Save Log", "Save Log|Save Log file");
    retitle(ac_FileSaveAs, "Save Log &As...", "Save Log as|Save Log file as");
    retitle(ac_FilePrint, "&Print Log", "Print Log");
    DocumentExt = QStringLiteral(".log");
}

void TMainForm::EnterPage(QWidget* page)
{
    if (!page || page == enteredPage_)
        return;
    // Recorded before the enter method runs, because TestSheetEnter moves the focus and
    // FocusChanged may come back here; the page then already counts as entered.
    enteredPage_ = page;
    if (page == SQLSheet)
        SQLSheetEnter();
    else if (page == DataSheet)
        DataSheetEnter();
    else if (page == TestSheet)
        TestSheetEnter();
    else if (page == LogSheet)
        LogSheetEnter();
    SetDocumentKeys();
}

// Null counts as not guarded, so FocusChanged can pass the old widget without testing it.
bool TMainForm::IsToolBarGuarded(QWidget* w) const
{
    return w
           && (w == QueryCombo || w == RequestLiveCB || w == SQLRadio || w == ScriptRadio || w == TestInfoCombo
               || w == DBEngineCombo || w == DatabaseCombo);
}

void TMainForm::FocusChanged(QWidget* old, QWidget* now)
{
    // When the focus leaves the application or goes to another window, the memory and the state of
    // Paste stay as they were.
    if (!now || now->window() != this)
        return;
    // Tool-bar controls: Paste is kept away from the tool bar while they have the focus, and they give the
    // focus back while a job runs.
    if (IsToolBarGuarded(old) && !IsToolBarGuarded(now))
        SetPasteAttached(true);
    if (IsToolBarGuarded(now)) {
        SetPasteAttached(false);
        // Handing the focus back makes a guarded control the old widget of the next focus change,
        // which attaches Paste again.
        if (Busy && LastControl)
            LastControl->setFocus();
        return;
    }
    if (now == EditableCB) {
        if (Busy && LastControl)
            LastControl->setFocus();
        return;
    }
    // The page the focus came into.
    for (QWidget* page : {SQLSheet, DataSheet, TestSheet, LogSheet})
        if (page->isAncestorOf(now)) {
            // Moves within the page already entered do not retitle the commands again.
            if (enteredPage_ != page) {
                enteredPage_ = nullptr;
                EnterPage(page);
            }
            break;
        }
    // The focus memory.
    if (now == HelpTree) {
        // LastControl is the place to return to from the tool bar; HelpControl remembers the
        // choice within the help half, as SQLControl does for the SQL half.
        LastControl = HelpControl = HelpTree;
    } else if (now == HelpMemo) {
        LastControl = HelpControl = HelpMemo;
    } else if (now == SQLMemo) {
        LastControl = SQLControl = SQLMemo;
    } else if (now == SQLGrid) {
        LastControl = SQLControl = SQLGrid;
    } else if (now == DataGrid) {
        LastControl = DataGrid;
    } else if (now == ButtonsPanel || ButtonsPanel->isAncestorOf(now)) {
        LastControl = ButtonsPanel;
    } else if (now == TestMemo) {
        // During a job the memo passes the focus on and is not remembered, so LastControl never
        // points to it on this path.
        if (Busy)
            ButtonsPanel->setFocus();
        else
            LastControl = TestMemo;
    } else if (now == LogMemo) {
        if (Busy)
            LogBar->setFocus();
        else
            LastControl = LogMemo;
    } else if (now == HelpPanel) {
        if (HelpControl)
            HelpControl->setFocus();
    } else if (now == SQLPanel) {
        // The grid gets the focus only if it was used last and is not hidden; in all other cases
        // the memo does.
        if (!SQLGrid->isHidden() && SQLControl == SQLGrid)
            SQLGrid->setFocus();
        else
            SQLMemo->setFocus();
    }
}

bool TMainForm::FormKeyDown(int key)
{
    if (key == Qt::Key_F1 && !HelpPanel->isHidden()) {
        if (NoteBook->currentWidget() != SQLSheet)
            SelectPageHelpNode();
        HelpPanel->show();
        SQLPanel->hide();
        ac_HelpReadMe->setChecked(true);
        ac_HelpReadMe->setToolTip(QStringLiteral("Close ReadMe"));
        ac_HelpReadMe->setStatusTip(QStringLiteral("Click to close ReadMe"));
        ac_HelpReadMe->setProperty("Hint", QStringLiteral("Close ReadMe|Click to close ReadMe"));
        NoteBook->setCurrentWidget(SQLSheet);
        HelpTree->setFocus();
        return true;
    }
    // Printing is tested before the running job, so with both active one Escape stops the printing
    // and another is needed for the job.
    if (key == Qt::Key_Escape && PrintControl().Printing()) {
        PrintControl().Abort();
        return true;
    }
    if (key == Qt::Key_Escape && Busy) {
        ac_TestsStopExecute();
        return true;
    }
    return false;
}
