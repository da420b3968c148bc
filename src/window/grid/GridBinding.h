#pragma once
// The binding that keeps a table view's current row and the dataset's current record in step, and the
// grid of a page made of a model and its binding.
#include "window/grid/DataGridModel.h"
#include "window/grid/GridOperation.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QModelIndex;
class QTableView;
class QWidget;
class TDataSource;

// Binds a table view to a grid model: the view shows the model, its current row follows the dataset's
// current record and moving the view's current row moves the record (posting a pending edit first; a
// refused post keeps the view on the record being edited). Enter posts, Escape cancels a pending edit,
// Ctrl+Delete deletes the current record while editing is on, and leaving the grid drops a new record
// that was given no values. Owned by the view.
class TGridBinding : public QObject {
    Q_OBJECT

public:
    TGridBinding(QTableView* view, TDataGridModel* model);

    // Editing on: cells can be edited and single cells are selected; off: whole rows are selected.
    void SetEditing(bool editing);
    // Asked before Ctrl+Delete deletes a record; unset, no question is asked.
    std::function<bool()> ConfirmDelete;

    TDataGridModel* Model() const { return model_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void viewRowChanged(const QModelIndex& current);
    void followDataSet();
    void focusChanged(QWidget* old, QWidget* now);

    QPointer<QTableView> view_;
    QPointer<TDataGridModel> model_;
    bool syncing_ = false;
    int column_ = 0;
};

// Closes a cell editor open in the grid (on the source) that has the focus, its value written into the record
// first when commit is set. The navigator does this before it acts: its buttons leave the focus in the grid.
void CommitGridEditor(TDataSource* source, bool commit);

// The grid of a page: the model on the source, bound to the view. The view owns both.
TGridBinding* BindGrid(QTableView* view, TDataSource* source, const TGridErrorHandler& onError);
