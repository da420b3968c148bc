#pragma once
// The Browse Data page: Open and Close Dataset, "Edit in grid" and the record navigator on its bar, and the
// grid of the window's result, both on the window's data source.
#include "window/grid/GridOperation.h"
#include "window/pages/Page.h"

class QAction;
class QCheckBox;
class QTableView;
class TDataGridModel;
class TDataSource;
class TGridBinding;
class TGridNavigator;
class TToolBarGuard;

class TBrowseDataPage : public TPage {
    Q_OBJECT

public:
    struct TCommands {
        QAction* OpenDataset;
        QAction* CloseDataset;
    };
    TBrowseDataPage(const TCommands& commands, TToolBarGuard& guard, THandlerRunner run);
    // The grid and the navigator on the source. onError: where their errors go; confirmDelete: asked before
    // a record is deleted.
    void SetDataSource(TDataSource* source, const TGridErrorHandler& onError,
                       const std::function<bool()>& confirmDelete);

    // "Edit in grid": ticked, unticked (its handler runs for it), enabled for an editable open result.
    bool EditInGrid() const;
    void UntickEditInGrid();
    void EnableEditInGrid(bool enabled);
    // The grid and the navigator in the edit layout (every button, cells editable) or the browse layout.
    void ShowEditLayout(bool edit);

    void FocusWorkControl() override;
    QWidget* FocusEntered(QWidget* now, bool busy) override;
    int HelpTopic() const override { return 5; }

signals:
    // The user ticked or unticked "Edit in grid".
    void EditInGridToggled();

private:
    QCheckBox* EditableCB;
    TGridNavigator* GridNavigator;
    QTableView* DataGrid;
    TDataGridModel* DataGridModel = nullptr;
    TGridBinding* DataGridBinding = nullptr;
};
