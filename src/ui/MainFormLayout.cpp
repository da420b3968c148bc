// Builds the main window's controls: the main tool bar, the four pages and their bars, the status bar.
#include "core/MainForm.h"

#include "benchmarks/TestTable.h"
#include "ui/GridNavigator.h"
#include "ui/StatusPanels.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace {

// Builds the main window's widget tree once, top to bottom, and leaves the widgets that later code
// needs in the form's members. The helpers create a widget, give it its object name and shared
// settings, and hand it back, so that creation and assignment fit in one expression. CreateLayout
// binds buttons to the form's actions, so those must exist before it runs. Each page is filled
// first and then added to the notebook. The tool bar is fitted last, because that calculation
// measures the items already on it.
template <typename T>
T* named(T* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

QToolBar* pageBar(QWidget* page, const char* name)
{
    auto* bar = named(new QToolBar(page), name);
    bar->setMovable(false);
    bar->setFloatable(false);
    // The pictures at their own 16 x 16: every item of the SQL Center's bar shows at the smallest window.
    bar->setIconSize(QSize(16, 16));
    return bar;
}

// The button takes its icon, tool tip and enabled state from the action and follows later changes
// to it; clicking it triggers the action. With the icon-only style, text is drawn only when the
// action has no icon.
QToolButton* toolButton(QToolBar* bar, QAction* action, const char* name, const QString& caption = QString())
{
    auto* b = named(new QToolButton(bar), name);
    b->setDefaultAction(action);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // This has to come after setDefaultAction, which copies the action's own text into the button
    // and would overwrite the caption.
    if (!caption.isEmpty())
        b->setText(caption);
    bar->addWidget(b);
    return b;
}

// A read-only memo takes the focus by mouse click only, so the Tab key passes it by; an editable
// one keeps the default policy and can be reached both ways.
QPlainTextEdit* memo(QWidget* parent, const char* name, bool readOnly)
{
    auto* m = named(new QPlainTextEdit(parent), name);
    m->setReadOnly(readOnly);
    m->setLineWrapMode(QPlainTextEdit::WidgetWidth); // the panes wrap long lines; printing keeps their lines
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont f(QStringLiteral("Monospace"));
    // The style hint lets Qt choose a typewriter-like font where no family called Monospace is
    // installed.
    f.setStyleHint(QFont::TypeWriter);
    m->setFont(f);
    if (readOnly)
        m->setFocusPolicy(Qt::ClickFocus);
    return m;
}

QTableView* grid(QWidget* parent, const char* name)
{
    auto* g = named(new QTableView(parent), name);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Row height follows the font: a font 16 pixels high gives rows of 22. It is read once here,
    // so a later font change does not alter it.
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
    g->setAlternatingRowColors(true);
    return g;
}

} // namespace

void TMainForm::CreateLayout()
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("MainForm"));
    resize(650, 450);
    // The starting width is also the smallest width, so from its first size the window can shrink
    // in height only, from 450 to 375.
    setMinimumSize(650, 375);

    // ---- the main tool bar ----
    MainToolBar = named(new QToolBar(this), "MainToolBar");
    MainToolBar->setMovable(false);
    MainToolBar->setFloatable(false);
    MainToolBar->setIconSize(QSize(20, 20));
    addToolBar(Qt::TopToolBarArea, MainToolBar);
    DBEngineCombo = named(new QComboBox(MainToolBar), "DBEngineCombo");
    // A fixed width sets minimum and maximum alike, which is how FitMainToolBar recognises that
    // this combo takes exactly 150.
    DBEngineCombo->setFixedWidth(150);
    MainToolBar->addWidget(DBEngineCombo);
    MainToolBar->addSeparator();
    TBItemCut = toolButton(MainToolBar, ac_EditCut, "TBItemCut");
    TBItemCopy = toolButton(MainToolBar, ac_EditCopy, "TBItemCopy");
    TBItemPaste = toolButton(MainToolBar, ac_EditPaste, "TBItemPaste");
    MainToolBar->addSeparator();
    TBItemPrint = toolButton(MainToolBar, ac_FilePrint, "TBItemPrint");
    MainToolBar->addSeparator();
    DatabaseLabel = named(new QLabel(QStringLiteral("  Database: "), MainToolBar), "DatabaseLabel");
    MainToolBar->addWidget(DatabaseLabel);
    DatabaseCombo = named(new QComboBox(MainToolBar), "DatabaseCombo");
    DatabaseCombo->setFixedWidth(280); // narrower when the window is (FitMainToolBar)
    // The size hint no longer depends on the entries, so a long database name cannot widen the
    // tool bar.
    DatabaseCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    MainToolBar->addWidget(DatabaseCombo);
    TBItemDatabase = toolButton(MainToolBar, ac_DataDatabase, "TBItemDatabase");

    // ---- the notebook ----
    auto* notebookPanel = named(new QWidget(this), "NoteBookPanel");
    auto* panelLayout = new QVBoxLayout(notebookPanel);
    panelLayout->setContentsMargins(2, 2, 2, 0);
    NoteBook = named(new QTabWidget(notebookPanel), "NoteBook");
    // The tabs never take the focus themselves; NoteBookChange moves it to a control inside the
    // page.
    NoteBook->setFocusPolicy(Qt::NoFocus);
    NoteBook->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: 78px; }"));
    panelLayout->addWidget(NoteBook);
    setCentralWidget(notebookPanel);

    // SQL Center
    SQLSheet = named(new QWidget, "SQLSheet");
    auto* sqlLayout = new QVBoxLayout(SQLSheet);
    sqlLayout->setContentsMargins(0, 0, 0, 0);
    sqlLayout->setSpacing(0);
    SQLBar = pageBar(SQLSheet, "SQLBar");
    toolButton(SQLBar, ac_FileNewSQL, "tbtn_SQLNew", QStringLiteral("New SQL"));
    // The log page's bar uses this same action. Its titles change with the page entered, while
    // each bar passes the caption for its own button.
    toolButton(SQLBar, ac_FileOpen, "tbtn_SQLOpen", QStringLiteral("Open SQL"));
    toolButton(SQLBar, ac_FileSave, "tbtn_SQLSave");
    SQLBar->addSeparator();
    toolButton(SQLBar, ac_HelpReadMe, "tbtn_Help", QStringLiteral("ReadMe"));
    SQLBar->addSeparator();
    SQLBar->addWidget(named(new QLabel(QStringLiteral("Select Query: "), SQLBar), "SelectLabel"));
    QueryCombo = named(new QComboBox(SQLBar), "QueryCombo");
    QueryCombo->setFixedWidth(125);
    for (int i = 1; i <= 25; ++i)
        QueryCombo->addItem(QStringLiteral(" ZOD  Query # %1").arg(i));
    // A combo box selects its first entry when it is filled; -1 clears that, so the form starts
    // with no query chosen.
    QueryCombo->setCurrentIndex(-1);
    SQLBar->addWidget(QueryCombo);
    SQLBar->addSeparator();
    // The form owns this action. No member holds it, but it can be reached through defaultAction()
    // of the button stored below.
    auto* clearSql = new QAction(this);
    clearSql->setToolTip(QStringLiteral("Clear memo"));
    tbtn_ClearSQLMemo = toolButton(SQLBar, clearSql, "tbtn_ClearSQLMemo");
    SQLBar->addSeparator();
    RequestLiveCB = named(new QCheckBox(QStringLiteral("RequestLive"), SQLBar), "RequestLiveCB");
    SQLBar->addWidget(RequestLiveCB);
    SQLRadio = named(new QRadioButton(QStringLiteral("  SQL"), SQLBar), "SQLRadio");
    ScriptRadio = named(new QRadioButton(QStringLiteral("  Script"), SQLBar), "ScriptRadio");
    // Radio buttons with the same parent exclude each other, so checking Script clears this one
    // without a button group.
    SQLRadio->setChecked(true);
    SQLBar->addWidget(SQLRadio);
    SQLBar->addWidget(ScriptRadio);
    SQLBar->addSeparator();
    toolButton(SQLBar, ac_DataRunSQL, "tbtn_RunSQL");
    sqlLayout->addWidget(SQLBar);

    // Both panels sit in one ordinary layout instead of a stacked widget. A hidden panel takes no
    // room, so showing one and hiding the other lets the visible one fill the page.
    auto* sqlStack = new QWidget(SQLSheet);
    auto* stackLayout = new QVBoxLayout(sqlStack);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    SQLPanel = named(new QWidget(sqlStack), "SQLPanel");
    auto* sqlPanelLayout = new QVBoxLayout(SQLPanel);
    sqlPanelLayout->setContentsMargins(0, 0, 0, 0);
    SQLSplitter = named(new QSplitter(Qt::Vertical, SQLPanel), "SQLSplitter");
    SQLMemo = memo(SQLSplitter, "SQLMemo", false);
    SQLGrid = grid(SQLSplitter, "SQLGrid");
    SQLGrid->setMinimumHeight(40);
    SQLSplitter->addWidget(SQLMemo);
    SQLSplitter->addWidget(SQLGrid);
    // Together with the grid's minimum height, this stops the splitter handle at 40 pixels instead
    // of letting a drag fold the grid away.
    SQLSplitter->setChildrenCollapsible(false);
    sqlPanelLayout->addWidget(SQLSplitter);
    HelpPanel = named(new QSplitter(Qt::Horizontal, sqlStack), "HelpPanel");
    HelpTree = named(new QTreeWidget(HelpPanel), "HelpTree");
    HelpTree->setHeaderHidden(true);
    HelpTree->setMinimumWidth(165);
    HelpTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    HelpMemo = memo(HelpPanel, "HelpMemo", true);
    HelpMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    HelpMemo->setFocusPolicy(Qt::ClickFocus);
    HelpPanel->addWidget(HelpTree);
    HelpPanel->addWidget(HelpMemo);
    // Sizes are assigned by position, so both panes must already be in the splitter. They act as
    // proportions when the actual width differs from their sum.
    HelpPanel->setSizes({165, 400});
    stackLayout->addWidget(SQLPanel);
    stackLayout->addWidget(HelpPanel);
    sqlLayout->addWidget(sqlStack, 1);
    NoteBook->addTab(SQLSheet, QStringLiteral("SQL Center"));

    // Browse Data
    DataSheet = named(new QWidget, "DataSheet");
    auto* dataLayout = new QVBoxLayout(DataSheet);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    dataLayout->setSpacing(0);
    DataBar = pageBar(DataSheet, "DataBar");
    toolButton(DataBar, ac_DataOpenDataset, "tbtn_GridOpen");
    toolButton(DataBar, ac_DataCloseDataset, "tbtn_GridClose", QStringLiteral("Close Dataset"));
    DataBar->addSeparator();
    EditableCB = named(new QCheckBox(QStringLiteral("Edit in grid"), DataBar), "EditableCB");
    EditableCB->setMinimumWidth(70);
    DataBar->addWidget(EditableCB);
    DataBar->addSeparator();
    GridNavigator = named(new TGridNavigator(DataBar), "GridNavigator");
    DataBar->addWidget(GridNavigator);
    dataLayout->addWidget(DataBar);
    DataGrid = grid(DataSheet, "DataGrid");
    dataLayout->addWidget(DataGrid, 1);
    NoteBook->addTab(DataSheet, QStringLiteral("Browse Data"));

    // Test Center
    TestSheet = named(new QWidget, "TestSheet");
    auto* testLayout = new QVBoxLayout(TestSheet);
    testLayout->setContentsMargins(0, 0, 0, 0);
    testLayout->setSpacing(0);
    TestBar = pageBar(TestSheet, "TestBar");
    TestBar->addWidget(named(new QLabel(QStringLiteral("View Test Information:  "), TestBar), "InfoLabel"));
    TestInfoCombo = named(new QComboBox(TestBar), "TestInfoCombo");
    TestInfoCombo->setFixedWidth(150);
    TestBar->addWidget(TestInfoCombo);
    TestBar->addSeparator();
    auto* clearTest = new QAction(this);
    clearTest->setToolTip(QStringLiteral("Clear memo"));
    tbtn_ClearTestMemo = toolButton(TestBar, clearTest, "tbtn_ClearTestMemo");
    TestBar->addSeparator();
    testLayout->addWidget(TestBar);
    auto* testBody = new QWidget(TestSheet);
    auto* bodyLayout = new QHBoxLayout(testBody);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(2);
    TestMemo = memo(testBody, "TestMemo", true);
    ButtonsPanel = named(new QFrame(testBody), "ButtonsPanel");
    ButtonsPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // One button per test, captioned with its title, doing what its command does.
    std::vector<QPushButton*> made;
    // The buttons are 140 wide, or as wide as the longest caption needs in the desktop's font.
    int width = 140;
    // The first pass only creates the buttons and finds the widest. Placing them needs a second
    // pass, since the common width is known only after the last caption is measured.
    for (const TTest& test : Tests()) {
        made.push_back(named(new QPushButton(QLatin1String(test.Title), ButtonsPanel), test.Command.Button));
        width = std::max(width, made.back()->sizeHint().width());
    }
    int top = 1;
    for (size_t i = 0; i < made.size(); ++i) {
        QPushButton* b = made[i];
        // The panel has no layout, so positions are set by hand: tops run 1, 26, 51 and so on,
        // each button touching the one above.
        b->setGeometry(2, top, width, 25);
        // Button and test are paired by index, so Tests() must give the same order here as in the
        // loop above.
        QAction* a = TestAction(Tests()[i]);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        // A push button has no default action to follow, so the enabled state is copied whenever
        // the action reports a change. Passing the button as context ends the connection when it
        // is destroyed.
        connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
        top += 25;
    }
    // Two pixels are left on either side of the buttons: a width of 140 gives a panel of 144.
    ButtonsPanel->setFixedWidth(width + 4);
    bodyLayout->addWidget(TestMemo, 1);
    bodyLayout->addWidget(ButtonsPanel);
    testLayout->addWidget(testBody, 1);
    NoteBook->addTab(TestSheet, QStringLiteral("Test Center"));

    // Test Log
    LogSheet = named(new QWidget, "LogSheet");
    auto* logLayout = new QVBoxLayout(LogSheet);
    logLayout->setContentsMargins(0, 0, 0, 0);
    logLayout->setSpacing(0);
    LogBar = pageBar(LogSheet, "LogBar");
    toolButton(LogBar, ac_FileNewLog, "tbtn_LogNew");
    toolButton(LogBar, ac_FileOpen, "tbtn_LogOpen", QStringLiteral("Open Log"));
    toolButton(LogBar, ac_FileSave, "tbtn_LogSave", QStringLiteral("Save Log"));
    LogBar->addSeparator();
    auto* clearLog = new QAction(this);
    clearLog->setToolTip(QStringLiteral("Clear memo"));
    tbtn_ClearLogMemo = toolButton(LogBar, clearLog, "tbtn_ClearLogMemo");
    LogBar->addSeparator();
    logLayout->addWidget(LogBar);
    LogMemo = memo(LogSheet, "LogMemo", false);
    logLayout->addWidget(LogMemo, 1);
    NoteBook->addTab(LogSheet, QStringLiteral("Test Log"));

    // ---- the status bar ----
    auto* bar = named(new QStatusBar(this), "StatusBar");
    bar->setSizeGripEnabled(true);
    // The panels stand in a row of their own, which shares the bar's width out among them: panel 0 takes
    // what the others leave (the job's progress and elapsed time are inserted after it).
    auto* row = named(new QWidget(bar), "StatusRow");
    auto* rowLayout = new TStatusPanelRow(row);
    for (int i = 0; i < 4; ++i) {
        StatusPanels[i] = new TStatusPanel(row);
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        rowLayout->addWidget(StatusPanels[i], i == 0 ? 1 : 0);
    }
    StatusPanels[3]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The stretch makes the row span the bar. As a normal status bar widget it is hidden while a
    // temporary message is shown.
    bar->addWidget(row, 1);
    setStatusBar(bar);
    NoteBook->setCurrentIndex(0);
    FitMainToolBar();
}

// Gives the database combo the width the other items leave, between 150 and 280. It can be called
// again after a change of width, because it measures everything afresh.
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
        // The size hint ignores a fixed width, so for such items the minimum is what they really
        // occupy; the others are counted by their hint.
        const bool fixed = w->minimumWidth() > 0 && w->minimumWidth() == w->maximumWidth();
        used += (fixed ? w->minimumWidth() : w->sizeHint().width()) + spacing;
    }
    // The larger width is used because the bar may not have been laid out yet, as when
    // CreateLayout calls this. The last spacing belongs to the combo itself. With 650 wide, 420
    // used and spacing 4, the combo gets 226; with 300 used, 346 is cut to 280.
    const int available = std::max(MainToolBar->width(), width()) - used - spacing;
    const int comboWidth = std::clamp(available, 150, 280);
    // Skipping an unchanged width spares the tool bar a needless new layout.
    if (DatabaseCombo->width() != comboWidth || DatabaseCombo->minimumWidth() != comboWidth)
        DatabaseCombo->setFixedWidth(comboWidth);
}
