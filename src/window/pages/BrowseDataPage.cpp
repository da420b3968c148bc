/*
 * Builds the page's bar and grid in the constructor and ties them to data in a second step. The
 * grid's model and binding are created in SetDataSource, and ShowEditLayout goes through both
 * pointers, so SetDataSource has to run first. Ticking the check box changes no layout here: it
 * emits EditInGridToggled, and the layout follows when ShowEditLayout is called.
 */
#include "window/pages/BrowseDataPage.h"

#include "window/grid/DataGridModel.h"
#include "window/grid/GridBinding.h"
#include "window/grid/GridNavigator.h"
#include "window/pages/PageControls.h"
#include "window/pages/ToolBarGuard.h"

#include <QCheckBox>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

TBrowseDataPage::TBrowseDataPage(const TCommands& commands, TToolBarGuard& guard, THandlerRunner run)
    : TPage("DataSheet", std::move(run))
{
    QVBoxLayout* layout = PageLayout(this);
    QToolBar* bar = PageBar(this, "DataBar");
    ToolButton(bar, commands.OpenDataset, "tbtn_GridOpen");
    ToolButton(bar, commands.CloseDataset, "tbtn_GridClose", QStringLiteral("Close Dataset"));
    bar->addSeparator();
    EditableCB = Named(new QCheckBox(QStringLiteral("Edit in grid"), bar), "EditableCB");
    EditableCB->setMinimumWidth(70);
    bar->addWidget(EditableCB);
    bar->addSeparator();
    GridNavigator = Named(new TGridNavigator(bar), "GridNavigator");
    bar->addWidget(GridNavigator);
    layout->addWidget(bar);
    DataGrid = ResultGrid(this, "DataGrid");
    layout->addWidget(DataGrid, 1);
    guard.Watch(EditableCB, TToolBarGuard::FocusBackWhileBusy);
    connect(EditableCB, &QCheckBox::toggled, this, &TBrowseDataPage::EditInGridToggled);
}

void TBrowseDataPage::SetDataSource(TDataSource* source, const TGridErrorHandler& onError,
                                    const std::function<bool()>& confirmDelete)
{
    DataGridModel = new TDataGridModel(this);
    DataGridModel->SetDataSource(source);
    DataGridModel->OnError = onError;
    DataGridBinding = new TGridBinding(DataGrid, DataGridModel);
    DataGridBinding->ConfirmDelete = confirmDelete;
    // The navigator gets the same source, error handler and delete question as the grid, so both
    // act on one dataset in the same way.
    GridNavigator->SetDataSource(source);
    GridNavigator->OnError = onError;
    GridNavigator->ConfirmDelete = confirmDelete;
}

bool TBrowseDataPage::EditInGrid() const { return EditableCB->isChecked(); }
// Emits EditInGridToggled only when the box was ticked; on an unticked box nothing happens.
void TBrowseDataPage::UntickEditInGrid() { EditableCB->setChecked(false); }

void TBrowseDataPage::EnableEditInGrid(bool enabled)
{
    if (EditableCB->isEnabled() != enabled)
        EditableCB->setEnabled(enabled);
}

void TBrowseDataPage::ShowEditLayout(bool edit)
{
    GridNavigator->SetEditLayout(edit);
    DataGridModel->SetEditing(edit);
    DataGridBinding->SetEditing(edit);
}

void TBrowseDataPage::FocusWorkControl() { DataGrid->setFocus(); }

// Only the grid becomes the focus target. For the check box or the navigator the nullptr keeps the
// target the window already had.
QWidget* TBrowseDataPage::FocusEntered(QWidget* now, bool) { return now == DataGrid ? DataGrid : nullptr; }
