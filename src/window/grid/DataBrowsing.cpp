// The two result grids and the navigator on the window's data source, and "Edit in grid".
#include "window/MainForm.h"

#include "db/DataSource.h"
#include "window/pages/BrowseDataPage.h"
#include "window/pages/SqlCenterPage.h"

#include <QCoreApplication>

void TMainForm::CreateGrids()
{
    auto onError = [this](const Exception& e) { ShowError(e.Message); };
    auto confirmDelete = [this] {
        return dialogs_->MessageBox(this, TMsgType::Confirmation, QCoreApplication::applicationName(),
                                    QStringLiteral("Delete record?"), mbOK | mbCancel, mbCancel)
               == mbOK;
    };
    sqlCenter_->SetDataSource(GridSource, onError);
    browseData_->SetDataSource(GridSource, onError, confirmDelete);
}

void TMainForm::EditableCBClick()
{
    if (browseData_->EditInGrid() && !DatasetEditable) {
        browseData_->UntickEditInGrid(); // runs this handler again for the browse layout
        dialogs_->MessageBox(this, TMsgType::Information, QCoreApplication::applicationName(),
                             QStringLiteral("The dataset is not editable."), mbOK, mbOK);
    } else {
        browseData_->ShowEditLayout(browseData_->EditInGrid());
    }
    if (CurrentPage() == browseData_)
        GiveFocusBack();
}
