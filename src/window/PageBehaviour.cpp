// Page retitling, the focus memory and the window keys: the file commands take the titles of the page the
// focus entered last, the window remembers where the user works, and F1 / Escape are served first.
#include "window/MainForm.h"

#include "db/DataSet.h"
#include "window/ActionHint.h"
#include "window/PrntMemo.h"
#include "window/pages/BrowseDataPage.h"
#include "window/pages/SqlCenterPage.h"
#include "window/pages/TestCenterPage.h"
#include "window/pages/TestLogPage.h"
#include "window/pages/ToolBarGuard.h"

#include <QAction>
#include <QKeyEvent>
#include <QTabWidget>

namespace {

void retitle(QAction* a, const char* caption, const char* hint)
{
    a->setText(QLatin1String(caption));
    SetActionHint(a, QLatin1String(hint));
}

} // namespace

void TMainForm::NoteBookChange()
{
    TPage* page = CurrentPage();
    if (page)
        page->FocusWorkControl();
    EnterPage(page); // a page shown anew is entered even when the focus could not move into it
    const TDataSet* main = MainDataSet();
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
    testCenter_->FocusWorkControl();
}

void TMainForm::LogSheetEnter()
{
    retitle(ac_FileOpen, "&Open Log...", "Open Log|Open Log file");
    retitle(ac_FileSave, "&Save Log", "Save Log|Save Log file");
    retitle(ac_FileSaveAs, "Save Log &As...", "Save Log as|Save Log file as");
    retitle(ac_FilePrint, "&Print Log", "Print Log");
    DocumentExt = QStringLiteral(".log");
}

void TMainForm::EnterPage(TPage* page)
{
    if (!page || page == enteredPage_)
        return;
    enteredPage_ = page;
    if (page == sqlCenter_)
        SQLSheetEnter();
    else if (page == browseData_)
        DataSheetEnter();
    else if (page == testCenter_)
        TestSheetEnter();
    else if (page == testLog_)
        LogSheetEnter();
    SetDocumentKeys();
}

void TMainForm::FocusChanged(QWidget* old, QWidget* now)
{
    if (!now || now->window() != this)
        return;
    // Tool-bar controls: Paste is kept away from the tool bar while they have the focus, and they give the
    // focus back while a job runs.
    const TToolBarGuard& guard = *toolBarGuard_;
    if (guard.Is(old, TToolBarGuard::ToolBarControl) && !guard.Is(now, TToolBarGuard::ToolBarControl))
        SetPasteAttached(true);
    if (guard.Is(now, TToolBarGuard::ToolBarControl)) {
        SetPasteAttached(false);
        if (Busy)
            GiveFocusBack();
        return;
    }
    if (guard.Is(now, TToolBarGuard::FocusBackWhileBusy)) {
        if (Busy)
            GiveFocusBack();
        return;
    }
    // The page the focus came into, and the focus memory.
    TPage* page = PageOf(now);
    if (!page)
        return;
    if (enteredPage_ != page) {
        enteredPage_ = nullptr;
        EnterPage(page);
    }
    if (QWidget* working = page->FocusEntered(now, Busy))
        LastControl = working;
}

void TMainForm::GiveFocusBack()
{
    if (LastControl)
        LastControl->setFocus();
}

TPage* TMainForm::PageOf(const QWidget* w) const
{
    for (TPage* page : Pages())
        if (page->isAncestorOf(w))
            return page;
    return nullptr;
}

std::array<TPage*, 4> TMainForm::Pages() const { return {sqlCenter_, browseData_, testCenter_, testLog_}; }

TPage* TMainForm::CurrentPage() const { return qobject_cast<TPage*>(NoteBook->currentWidget()); }

void TMainForm::ShowPage(TPage& page) { NoteBook->setCurrentWidget(&page); }

// The window sees F1 and Escape before the focused control does (it filters the application's events).
bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto* w = qobject_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (w && w->window() == this && (key->key() == Qt::Key_F1 || key->key() == Qt::Key_Escape)) {
            if (event->type() == QEvent::ShortcutOverride)
                return false;
            bool handled = false;
            Guarded([&] { handled = FormKeyDown(key->key()); });
            if (handled)
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TMainForm::FormKeyDown(int key)
{
    if (key == Qt::Key_F1 && sqlCenter_->ReadMeShown()) {
        if (CurrentPage() != sqlCenter_)
            SelectPageHelpNode();
        sqlCenter_->ShowReadMe(true);
        ShowReadMeCommand(true);
        ShowPage(*sqlCenter_);
        sqlCenter_->FocusHelpTree();
        return true;
    }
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
