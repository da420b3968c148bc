/*
 * Holds two panels in one place, the SQL panel (editor above result grid) and the ReadMe panel,
 * and ShowReadMe swaps them. Work on the bar leaves the page as signals or through the command
 * actions; the public methods bring the answers back. SQLControl is the focus target, editor or
 * grid: FocusEntered records it, ResultShown and ResultClosed set it, and FocusSQLControl uses it.
 * The grid has no model until SetDataSource has run.
 */
#include "window/pages/SqlCenterPage.h"

#include "window/grid/DataGridModel.h"
#include "window/grid/GridBinding.h"
#include "window/pages/PageControls.h"
#include "window/pages/ReadMePanel.h"
#include "window/pages/ToolBarGuard.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TSqlCenterPage::TSqlCenterPage(const TCommands& commands, TToolBarGuard& guard, THandlerRunner run)
    : TPage("SQLSheet", run)
{
    QVBoxLayout* layout = PageLayout(this);
    layout->addWidget(CreateBar(commands, guard));
    // TPage took its own copy of run above, so this one can be moved on to the ReadMe panel.
    layout->addWidget(CreateEditor(std::move(run)), 1);
    // activated comes from the user's picks only, so SetPickedQuery does not raise QueryPicked.
    connect(QueryCombo, qOverload<int>(&QComboBox::activated), this, &TSqlCenterPage::QueryPicked);
    // A switch of mode makes both radio buttons emit toggled, one off and one on; only the one
    // going on announces its mode. The first tick, set in CreateBar before this connection,
    // announces nothing.
    connect(SQLRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            emit SQLModeChosen();
    });
    connect(ScriptRadio, &QRadioButton::toggled, this, [this](bool on) {
        scriptChosen_ = on;
        if (on)
            emit ScriptModeChosen();
    });
    // RequestLive keeps its own tick: the command flips it (and refuses while a job runs).
    QAction* requestLive = commands.RequestLive;
    // Listens to clicked, not toggled, so that the setChecked calls here and from the action do
    // not trigger the command again.
    connect(RequestLiveCB, &QCheckBox::clicked, this, [this, requestLive] {
        // The click has already flipped the box, so it is first put back to the action's state.
        // With the action off, the new tick is removed, and it returns through the action's
        // toggled signal only if the command really goes on.
        RequestLiveCB->setChecked(requestLive->isChecked());
        requestLive->trigger();
    });
    connect(requestLive, &QAction::toggled, RequestLiveCB, &QCheckBox::setChecked);
    // The connection reports changes only, so the starting state is copied by hand.
    RequestLiveCB->setChecked(requestLive->isChecked());
}

QToolBar* TSqlCenterPage::CreateBar(const TCommands& commands, TToolBarGuard& guard)
{
    QToolBar* bar = PageBar(this, "SQLBar");
    ToolButton(bar, commands.NewSQL, "tbtn_SQLNew", QStringLiteral("New SQL"));
    ToolButton(bar, commands.Open, "tbtn_SQLOpen", QStringLiteral("Open SQL"));
    ToolButton(bar, commands.Save, "tbtn_SQLSave");
    bar->addSeparator();
    ToolButton(bar, commands.ReadMe, "tbtn_Help", QStringLiteral("ReadMe"));
    bar->addSeparator();
    bar->addWidget(Named(new QLabel(QStringLiteral("Select Query: "), bar), "SelectLabel"));
    QueryCombo = Named(new QComboBox(bar), "QueryCombo");
    QueryCombo->setFixedWidth(125);
    for (int i = 1; i <= 25; ++i)
        QueryCombo->addItem(QStringLiteral(" ZOD  Query # %1").arg(i));
    // Adding the first item to an empty combo box makes it current; -1 leaves the box blank until
    // a query is picked.
    QueryCombo->setCurrentIndex(-1);
    bar->addWidget(QueryCombo);
    bar->addSeparator();
    QAction* clear = ClearMemoAction(this);
    ToolButton(bar, clear, "tbtn_ClearSQLMemo");
    // TPage now switches this action with the lock and with the editor's text. A click empties
    // nothing by itself but emits ClearRequested.
    SetClearCommand(clear);
    connect(clear, &QAction::triggered, this, &TSqlCenterPage::ClearRequested);
    bar->addSeparator();
    RequestLiveCB = Named(new QCheckBox(QStringLiteral("RequestLive"), bar), "RequestLiveCB");
    bar->addWidget(RequestLiveCB);
    SQLRadio = Named(new QRadioButton(QStringLiteral("  SQL"), bar), "SQLRadio");
    ScriptRadio = Named(new QRadioButton(QStringLiteral("  Script"), bar), "ScriptRadio");
    // The two radio buttons exclude each other because they share the bar as parent.
    SQLRadio->setChecked(true);
    bar->addWidget(SQLRadio);
    bar->addWidget(ScriptRadio);
    bar->addSeparator();
    ToolButton(bar, commands.RunSQL, "tbtn_RunSQL");
    guard.Watch(QueryCombo,
                TToolBarGuard::ToolBarControl | TToolBarGuard::TypedKeysGoBack | TToolBarGuard::OpensOnFirstItem);
    for (QWidget* w : std::initializer_list<QWidget*>{RequestLiveCB, SQLRadio, ScriptRadio})
        guard.Watch(w, TToolBarGuard::ToolBarControl);
    return bar;
}

QWidget* TSqlCenterPage::CreateEditor(THandlerRunner run)
{
    auto* stack = new QWidget(this);
    auto* stackLayout = new QVBoxLayout(stack);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    SQLPanel = Named(new QWidget(stack), "SQLPanel");
    auto* panelLayout = new QVBoxLayout(SQLPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    SQLSplitter = Named(new QSplitter(Qt::Vertical, SQLPanel), "SQLSplitter");
    SQLMemo = TextPane(SQLSplitter, "SQLMemo", false);
    SQLGrid = ResultGrid(SQLSplitter, "SQLGrid");
    SQLGrid->setMinimumHeight(40);
    SQLSplitter->addWidget(SQLMemo);
    SQLSplitter->addWidget(SQLGrid);
    // Keeps the splitter from being dragged until the editor or the grid vanishes.
    SQLSplitter->setChildrenCollapsible(false);
    panelLayout->addWidget(SQLSplitter);
    HelpPanel = new TReadMePanel(stack, std::move(run));
    stackLayout->addWidget(SQLPanel);
    stackLayout->addWidget(HelpPanel);
    SQLControl = SQLMemo;
    connect(SQLMemo, &QPlainTextEdit::textChanged, this, &TSqlCenterPage::TextChanged);
    // The ReadMe panel and the result grid start hidden.
    HelpPanel->hide();
    SQLGrid->hide();
    HelpPanel->FillHelpTree();
    return stack;
}

void TSqlCenterPage::SetDataSource(TDataSource* source, const TGridErrorHandler& onError)
{
    SQLGridModel = new TDataGridModel(this);
    SQLGridModel->SetDataSource(source);
    SQLGridModel->OnError = onError;
    new TGridBinding(SQLGrid, SQLGridModel); // the SQL Center's grid always browses
}

void TSqlCenterPage::SetDocsFolder(const QString& folder) { HelpPanel->SetDocsFolder(folder); }

QString TSqlCenterPage::Text() const { return SQLMemo->toPlainText(); }
QStringList TSqlCenterPage::Lines() const { return PaneLines(SQLMemo); }
// Emits TextChanged just as typing does, and drops the editor's undo history.
void TSqlCenterPage::SetText(const QString& text) { SQLMemo->setPlainText(text); }
void TSqlCenterPage::Clear() { SQLMemo->clear(); }
void TSqlCenterPage::FocusEditor() { SQLMemo->setFocus(); }
QPlainTextEdit* TSqlCenterPage::Pane() const { return SQLMemo; }

// Counts from 0: the entry "Query # 1" gives 0 and "# 25" gives 24; -1 means none is picked.
int TSqlCenterPage::PickedQuery() const { return QueryCombo->currentIndex(); }
void TSqlCenterPage::SetPickedQuery(int index) { QueryCombo->setCurrentIndex(index); }

// SQLModeChosen follows only if the script mode was on; otherwise the tick does not change.
void TSqlCenterPage::ChooseSQLMode() { SQLRadio->setChecked(true); }
void TSqlCenterPage::EnableScripts(bool enabled) { ScriptRadio->setEnabled(enabled); }

// Only marks the grid as the focus target; ShowResult makes it visible and FocusSQLControl moves
// the focus.
void TSqlCenterPage::ResultShown() { SQLControl = SQLGrid; }

void TSqlCenterPage::ShowResult()
{
    SQLGrid->show();
    SQLSplitter->show();
}

void TSqlCenterPage::ResultClosed()
{
    SQLGrid->hide();
    // A hidden grid cannot take the focus, so the target goes back to the editor.
    SQLControl = SQLMemo;
}

// isHidden asks for the grid's own state. isVisible would also be false while the ReadMe panel
// covers the SQL panel or another page is shown, although the result is still open.
bool TSqlCenterPage::ResultVisible() const { return !SQLGrid->isHidden(); }

// Prepares the height before the grid is shown. A fixed height replaces the minimum of 40 from
// CreateEditor, and the comparison spares a new layout when nothing changes.
void TSqlCenterPage::FitHiddenResult(int height)
{
    if (SQLGrid->isHidden() && SQLGrid->height() != height)
        SQLGrid->setFixedHeight(height);
}

void TSqlCenterPage::FitShownResult(int height)
{
    if (!SQLGrid->isHidden())
        SQLGrid->setFixedHeight(height);
}

void TSqlCenterPage::FocusSQLControl()
{
    if (SQLControl)
        SQLControl->setFocus();
}

bool TSqlCenterPage::ReadMeShown() const { return !HelpPanel->isHidden(); }

// The panel on show is hidden before the other appears, so the layout does not have to fit both at
// once.
void TSqlCenterPage::ShowReadMe(bool show)
{
    if (show) {
        SQLPanel->hide();
        HelpPanel->show();
    } else {
        HelpPanel->hide();
        SQLPanel->show();
    }
}

void TSqlCenterPage::SelectHelpTopic(int absoluteIndex) { HelpPanel->SelectTopic(absoluteIndex); }
void TSqlCenterPage::FocusHelpControl() { HelpPanel->FocusHelpControl(); }
void TSqlCenterPage::FocusHelpTree() { HelpPanel->FocusTree(); }
void TSqlCenterPage::ResetHelpControl() { HelpPanel->ResetHelpControl(); }

void TSqlCenterPage::FocusWorkControl()
{
    if (ReadMeShown())
        FocusHelpControl();
    else
        FocusSQLControl();
}

QWidget* TSqlCenterPage::FocusEntered(QWidget* now, bool)
{
    // isAncestorOf is false for the panel itself, hence the separate comparison.
    if (HelpPanel == now || HelpPanel->isAncestorOf(now))
        return HelpPanel->FocusEntered(now);
    if (now == SQLMemo || now == SQLGrid) {
        SQLControl = now;
        return now;
    }
    if (now == SQLPanel) {
        // The panel sends the focus on: to the grid where the user worked in it, else to the editor.
        if (!SQLGrid->isHidden() && SQLControl == SQLGrid)
            SQLGrid->setFocus();
        else
            SQLMemo->setFocus();
    }
    // Reached for the bar's controls, which never become the target, and for SQLPanel, where the
    // focus sent on comes back here as an entry of the grid or the editor.
    return nullptr;
}

void TSqlCenterPage::SetLocked(bool locked)
{
    TPage::SetLocked(locked);
    // The base class handles the clear button and the cursor; this stops typing during a job.
    // Unlocking makes the editor writable whatever its state was before.
    SQLMemo->setReadOnly(locked);
}
