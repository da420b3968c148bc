#include "window/grid/GridBinding.h"

#include "db/DataSet.h"
#include "window/grid/DataGridModel.h"
#include "window/grid/GridColumnWidths.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>

namespace {

// The cell editors of a grid: opening one puts its record into edit, as typing into the cell does on the
// platform's grids (so that the navigator offers post and cancel while the value is being typed).
class CellDelegate final : public QStyledItemDelegate {
public:
    CellDelegate(TDataGridModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!model_ || index.row() != model_->CurrentRow() || !model_->EditRecord(index.row()))
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

private:
    QPointer<TDataGridModel> model_;
};

// Moves the focus from the view to the next (or previous) control of the window that takes the focus by
// Tab, as Tab does between other controls: Ctrl+Tab leaves a control that uses Tab itself.
void LeaveView(QAbstractItemView* view, bool forward)
{
    QWidget* w = view;
    for (int guard = 0; guard < 10000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == view)
            return;
        if (view->isAncestorOf(w) || w->window() != view->window())
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && !w->focusProxy()) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

} // namespace

TGridBinding::TGridBinding(QTableView* view, TDataGridModel* model) : QObject(view), view_(view), model_(model)
{
    view->setModel(model);
    view->setItemDelegate(new CellDelegate(model, view));
    // The start options of both grids: column titles, the record indicator, resizable columns, lines
    // between cells, tabbing between cells, whole-row selection, no editing.
    view->horizontalHeader()->setVisible(true);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->verticalHeader()->setVisible(true);
    view->setShowGrid(true);
    view->setTabKeyNavigation(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    SetEditing(false);

    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (current.isValid())
            column_ = current.column();
    });
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { viewRowChanged(current); });
    connect(model, &TDataGridModel::currentRecordChanged, this, &TGridBinding::followDataSet);
    // Enter in a cell editor: the cell's value goes in, then the record is posted.
    connect(view->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                if (hint == QAbstractItemDelegate::SubmitModelCache && model_)
                    model_->Post();
            });
    connect(qApp, &QApplication::focusChanged, this, &TGridBinding::focusChanged);
    view->installEventFilter(this);
    new TGridColumnWidths(view, model);
    followDataSet();
}

void TGridBinding::SetEditing(bool editing)
{
    if (!view_ || !model_)
        return;
    model_->SetEditing(editing);
    view_->setSelectionBehavior(editing ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    view_->setEditTriggers(editing ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                         | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                                   : QAbstractItemView::NoEditTriggers);
    const QModelIndex current = view_->currentIndex();
    if (current.isValid())
        view_->selectionModel()->select(current, editing
                                                     ? QItemSelectionModel::ClearAndSelect
                                                     : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TGridBinding::viewRowChanged(const QModelIndex& current)
{
    if (syncing_ || !model_ || !current.isValid())
        return;
    column_ = current.column();
    {
        QScopedValueRollback<bool> syncing(syncing_, true);
        model_->MoveTo(current.row());
    }
    // After a post the model was reset; after a refused one the view goes back to the record in edit.
    followDataSet();
}

void TGridBinding::followDataSet()
{
    if (syncing_ || !view_ || !model_)
        return;
    const int row = model_->CurrentRow();
    if (row < 0)
        return;
    const QModelIndex current = view_->currentIndex();
    if (current.isValid() && current.row() == row)
        return;
    const int col = std::min(current.isValid() ? current.column() : column_, model_->columnCount() - 1);
    if (col < 0)
        return;
    QScopedValueRollback<bool> syncing(syncing_, true);
    view_->setCurrentIndex(model_->index(row, col));
}

bool TGridBinding::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != view_ || event->type() != QEvent::KeyPress || !model_)
        return QObject::eventFilter(watched, event);
    // While a cell editor is open the keys are the editor's (a key it leaves comes up to the view).
    if (view_->currentIndex().isValid() && view_->indexWidget(view_->currentIndex()))
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    TDataSet* ds = model_->DataSet();
    const bool editingRecord = ds && (ds->State() == dsEdit || ds->State() == dsInsert);
    const bool canInsert = model_->Editing() && ds && ds->Active() && ds->CanModify();
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Tab and Shift+Tab move between cells; Ctrl+Tab and Ctrl+Shift+Tab leave the grid.
        if (!(key->modifiers() & Qt::ControlModifier))
            return false;
        LeaveView(view_, key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        return true;
    case Qt::Key_Insert:
        if (!canInsert || key->modifiers() != Qt::NoModifier)
            return false;
        model_->InsertRow();
        return true;
    case Qt::Key_Down:
        // Down on the last record of an editable result appends a record, as the desktop's grids do (one
        // that is given no values goes again on Up or when the grid is left).
        if (!canInsert || key->modifiers() != Qt::NoModifier || editingRecord || model_->rowCount() == 0
            || model_->CurrentRow() != model_->rowCount() - 1)
            return false;
        RunGridOperation(model_->OnError, [&] { ds->Append(); });
        return true;
    case Qt::Key_Up:
        // Up from a new record that was given no values drops it instead of posting an empty record.
        if (!ds || ds->State() != dsInsert || model_->InsertModified() || key->modifiers() != Qt::NoModifier)
            return false;
        model_->Cancel();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!editingRecord)
            return false;
        model_->Post();
        return true;
    case Qt::Key_Escape:
        if (!editingRecord)
            return false;
        model_->Cancel();
        return true;
    case Qt::Key_Delete:
        if (!(key->modifiers() & Qt::ControlModifier) || !model_->Editing() || !ds || !ds->CanModify()
            || model_->rowCount() == 0)
            return false;
        if (!ConfirmDelete || ConfirmDelete())
            model_->DeleteRow();
        return true;
    default:
        return false;
    }
}

void TGridBinding::focusChanged(QWidget* old, QWidget* now)
{
    if (!view_ || !model_)
        return;
    auto inView = [this](QWidget* w) { return w && (w == view_ || view_->isAncestorOf(w)); };
    // Only a move to another control of the same window is leaving the grid (not a box coming up).
    if (!inView(old) || !now || inView(now) || now->window() != view_->window())
        return;
    const TDataSet* ds = model_->DataSet();
    if (ds && ds->State() == dsInsert && !model_->InsertModified())
        model_->Cancel();
}

TGridBinding* BindGrid(QTableView* view, TDataSource* source, const TGridErrorHandler& onError)
{
    auto* model = new TDataGridModel(view);
    model->OnError = onError;
    model->SetDataSource(source);
    return new TGridBinding(view, model);
}

void CommitGridEditor(TDataSource* source, bool commit)
{
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        auto* view = qobject_cast<QAbstractItemView*>(w);
        if (!view)
            continue;
        auto* model = qobject_cast<TDataGridModel*>(view->model());
        if (!model || model->DataSource() != source)
            return;
        const QModelIndex current = view->currentIndex();
        QWidget* editor = current.isValid() ? view->indexWidget(current) : nullptr;
        QAbstractItemDelegate* delegate = current.isValid() ? view->itemDelegateForIndex(current) : nullptr;
        if (!editor || !delegate)
            return;
        if (commit)
            emit delegate->commitData(editor);
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        return;
    }
}
