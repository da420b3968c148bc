// The two result grids and the navigator on the window's data source, Close Dataset and "Edit in grid".
#include "core/MainForm.h"

#include "db/DataSet.h"
#include "ui/DataGridModel.h"
#include "ui/GridBinding.h"
#include "ui/GridNavigator.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QTabWidget>
#include <QTableView>

// Both models and the navigator are put on the same GridSource, so the two grids share one current
// record and a move in one is followed by the other. Errors of all three end in ShowError; the
// delete question is shared by the data grid and the navigator.
void TMainForm::CreateGrids()
{
    auto onError = [this](const Exception& e) { ShowError(e.Message); };
    auto confirmDelete = [this] {
        return dialogs_->MessageBox(this, TMsgType::Confirmation, QCoreApplication::applicationName(),
                                    QStringLiteral("Delete record?"), mbOK | mbCancel, mbCancel)
               == mbOK;
    };
    SQLGridModel = new TDataGridModel(this);
    SQLGridModel->SetDataSource(GridSource);
    SQLGridModel->OnError = onError;
    // The binding is a child of the grid and is deleted with it. It starts with editing off, and
    // no pointer is kept to switch it on.
    new TGridBinding(SQLGrid, SQLGridModel); // the SQL Center's grid always browses
    DataGridModel = new TDataGridModel(this);
    DataGridModel->SetDataSource(GridSource);
    DataGridModel->OnError = onError;
    DataGridBinding = new TGridBinding(DataGrid, DataGridModel);
    DataGridBinding->ConfirmDelete = confirmDelete;
    GridNavigator->SetDataSource(GridSource);
    GridNavigator->OnError = onError;
    GridNavigator->ConfirmDelete = confirmDelete;
}

void TMainForm::EditableCBClick()
{
    if (EditableCB->isChecked() && !DatasetEditable) {
        EditableCB->setChecked(false); // runs this handler again for the browse layout
        dialogs_->MessageBox(this, TMsgType::Information, QCoreApplication::applicationName(),
                             QStringLiteral("The dataset is not editable."), mbOK, mbOK);
    } else {
        // The three are switched together: the model's flag decides whether cells accept values,
        // the binding's mode which keys and clicks open an editor.
        const bool edit = EditableCB->isChecked();
        GridNavigator->SetEditLayout(edit);
        DataGridModel->SetEditing(edit);
        DataGridBinding->SetEditing(edit);
    }
    if (NoteBook->currentWidget() == DataSheet && LastControl)
        LastControl->setFocus();
}
