// Builds the main window's frame: the main tool bar, the notebook holding the four pages, the status bar.
#include "window/MainForm.h"

#include "jobs/TestTable.h"
#include "window/StatusPanels.h"
#include "window/pages/BrowseDataPage.h"
#include "window/pages/PageControls.h"
#include "window/pages/SqlCenterPage.h"
#include "window/pages/TestCenterPage.h"
#include "window/pages/TestLogPage.h"
#include "window/pages/ToolBarGuard.h"

#include <QComboBox>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

// Builds the window's fixed parts top down: the tool bar, then the notebook with its pages, then
// the status bar. The tool bar and the pages show the shared command actions, so CreateActions
// must have run before, and ConnectHandlers can only follow, since it connects to the combos and
// pages made here. The tool bar comes before the pages because the focus guard created with them
// watches its two combos. Fitting the database combo comes last, when every other item on the bar
// can be measured.
void TMainForm::CreateLayout()
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("MainForm"));
    resize(650, 450);
    setMinimumSize(650, 375);
    CreateMainToolBar();

    // ---- the notebook ----
    auto* notebookPanel = Named(new QWidget(this), "NoteBookPanel");
    auto* panelLayout = new QVBoxLayout(notebookPanel);
    panelLayout->setContentsMargins(2, 2, 2, 0);
    NoteBook = Named(new QTabWidget(notebookPanel), "NoteBook");
    // The tabs take no focus, so a click on one leaves it where it was until NoteBookChange moves
    // it into the page.
    NoteBook->setFocusPolicy(Qt::NoFocus);
    NoteBook->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 78px; }"));
    panelLayout->addWidget(NoteBook);
    setCentralWidget(notebookPanel);
    CreatePages();

    CreateStatusBar();
    // NoteBookChange is wired to clicks on the tab bar, so selecting the first page here does not
    // run it.
    NoteBook->setCurrentIndex(0);
    FitMainToolBar();
}

void TMainForm::CreateMainToolBar()
{
    MainToolBar = Named(new QToolBar(this), "MainToolBar");
    MainToolBar->setMovable(false);
    MainToolBar->setFloatable(false);
    MainToolBar->setIconSize(QSize(20, 20));
    addToolBar(Qt::TopToolBarArea, MainToolBar);
    DBEngineCombo = Named(new QComboBox(MainToolBar), "DBEngineCombo");
    DBEngineCombo->setFixedWidth(150);
    MainToolBar->addWidget(DBEngineCombo);
    MainToolBar->addSeparator();
    ToolButton(MainToolBar, ac_EditCut, "TBItemCut");
    ToolButton(MainToolBar, ac_EditCopy, "TBItemCopy");
    // Kept in a member because SetPasteAttached later swaps this button's action between
    // ac_EditPaste and pasteIdle_.
    TBItemPaste = ToolButton(MainToolBar, ac_EditPaste, "TBItemPaste");
    MainToolBar->addSeparator();
    ToolButton(MainToolBar, ac_FilePrint, "TBItemPrint");
    MainToolBar->addSeparator();
    DatabaseLabel = Named(new QLabel(QStringLiteral("  Database: "), MainToolBar), "DatabaseLabel");
    MainToolBar->addWidget(DatabaseLabel);
    DatabaseCombo = Named(new QComboBox(MainToolBar), "DatabaseCombo");
    DatabaseCombo->setFixedWidth(280); // narrower when the window is (FitMainToolBar)
    DatabaseCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    MainToolBar->addWidget(DatabaseCombo);
    ToolButton(MainToolBar, ac_DataDatabase, "TBItemDatabase");
}

void TMainForm::CreateStatusBar()
{
    auto* bar = Named(new QStatusBar(this), "StatusBar");
    bar->setSizeGripEnabled(true);
    // The panels stand in a row of their own, which shares the bar's width out among them: panel 0 takes
    // what the others leave (the job's progress and elapsed time are inserted after it).
    auto* row = Named(new QWidget(bar), "StatusRow");
    auto* rowLayout = new TStatusPanelRow(row);
    for (int i = 0; i < 4; ++i) {
        StatusPanels[i] = new TStatusPanel(row);
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        rowLayout->addWidget(StatusPanels[i], i == 0 ? 1 : 0);
    }
    StatusPanels[3]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The stretch lets the row fill the bar; without it panel 0 would have no spare width to take.
    bar->addWidget(row, 1);
    setStatusBar(bar);
}

void TMainForm::CreatePages()
{
    // The small controls of the tool bars send the focus back to where the user works.
    toolBarGuard_ = new TToolBarGuard([this] { GiveFocusBack(); }, this);
    // FocusChanged looks for the ToolBarControl mark: it detaches Paste while such a control has
    // the focus, and returns the focus at once when a job is running.
    toolBarGuard_->Watch(DBEngineCombo, TToolBarGuard::ToolBarControl | TToolBarGuard::TypedKeysGoBack);
    toolBarGuard_->Watch(DatabaseCombo, TToolBarGuard::ToolBarControl | TToolBarGuard::TypedKeysGoBack);
    // Handlers the pages run themselves go through Guarded, as those wired in ConnectHandlers do.
    const THandlerRunner run = [this](const std::function<void()>& handler) { Guarded(handler); };
    sqlCenter_ =
        new TSqlCenterPage({ac_FileNewSQL, ac_FileOpen, ac_FileSave, ac_HelpReadMe, ac_DataRequestLive, ac_DataRunSQL},
                           *toolBarGuard_, run);
    NoteBook->addTab(sqlCenter_, QStringLiteral("SQL Center"));
    browseData_ = new TBrowseDataPage({ac_DataOpenDataset, ac_DataCloseDataset}, *toolBarGuard_, run);
    NoteBook->addTab(browseData_, QStringLiteral("Browse Data"));
    std::vector<QAction*> testCommands;
    for (const TTest& test : Tests())
        testCommands.push_back(TestAction(test));
    // The page gets the same actions as the Tests menu, in test table order.
    testCenter_ = new TTestCenterPage(testCommands, *toolBarGuard_, run);
    NoteBook->addTab(testCenter_, QStringLiteral("Test Center"));
    // Open and Save are the same objects the SQL page received, so the retitling in EnterPage
    // shows on both pages.
    testLog_ = new TTestLogPage({ac_FileNewLog, ac_FileOpen, ac_FileSave}, run);
    NoteBook->addTab(testLog_, QStringLiteral("Test Log"));
}

// Gives DatabaseCombo the width the other items leave, held between 150 and 280. With no spacing
// and 450 used, a 650 wide window leaves 200, which is taken as it is; at 800 the 350 left is cut
// to 280.
void TMainForm::FitMainToolBar()
{
    // What the other items take, with the bar's margins and spacing; the bar spans the window.
    const QLayout* layout = MainToolBar->layout();
    const QMargins margins = layout ? layout->contentsMargins() : QMargins();
    const int spacing = layout ? std::max(0, layout->spacing()) : 0;
    int used = margins.left() + margins.right() + 2;
    for (QAction* a : MainToolBar->actions()) {
        QWidget* w = MainToolBar->widgetForAction(a);
        if (!w || w == DatabaseCombo)
            continue;
        // A size hint ignores a width set by setFixedWidth, so equal minimum and maximum widths
        // are counted instead, such as the 150 of DBEngineCombo.
        const bool fixed = w->minimumWidth() > 0 && w->minimumWidth() == w->maximumWidth();
        used += (fixed ? w->minimumWidth() : w->sizeHint().width()) + spacing;
    }
    // Before the bar is laid out its own width can lag behind the window's, so the larger counts.
    // The last spacing is the combo's own, as the loop skipped it.
    const int available = std::max(MainToolBar->width(), width()) - used - spacing;
    const int comboWidth = std::clamp(available, 150, 280);
    if (DatabaseCombo->width() != comboWidth || DatabaseCombo->minimumWidth() != comboWidth)
        DatabaseCombo->setFixedWidth(comboWidth);
}
