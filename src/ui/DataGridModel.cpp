/*
 * Shows a data set in Qt table views and keeps the view's current cell and the data set's current
 * record in step. Events of the data source come through TDataLink to dataSetEvent, which resets
 * the model or repaints row headers and then emits currentRecordChanged, on which the binding
 * moves the view. In the other direction, row changes, keys and cell editors reach the data set
 * through the model's methods, whose calls run inside RunGridOperation so that a refusal becomes a
 * message and a false result. Two flags hold this circle together: quietEdit_ prevents a reset
 * while a cell is being edited, and syncing_ keeps the view and the data set from answering each
 * other's moves.
 */
#include "ui/DataGridModel.h"

#include "db/DataSet.h"
#include "rtl/Format.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>

namespace {

// Engines that keep date-times as text hand them over as ISO text; a date-time typed as text may also
// come in the form the grid shows.
QDateTime ParseDateTime(const QString& text) {
    // The forms are tried in turn and the first that gives a valid date-time wins; a bare date
    // such as "2024-03-05" means midnight of that day. When none fits, the result is invalid,
    // which callers must check.
    const QString s = text.trimmed();
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    for (const char* format : {"yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm"})
        if (!dt.isValid())
            dt = QDateTime::fromString(s, QLatin1String(format));
    if (!dt.isValid()) {
        const QLocale locale;
        dt = locale.toDateTime(s, locale.dateFormat(QLocale::ShortFormat) + u' ' + LongTimeFormat());
    }
    if (!dt.isValid()) {
        const QDate date = QDate::fromString(s, Qt::ISODate);
        if (date.isValid())
            dt = QDateTime(date, QTime(0, 0));
    }
    return dt;
}

bool IsNull(const QVariant& v) {
    // Both an empty variant, which value() returns when there is nothing to show, and a typed null
    // count as null.
    return !v.isValid() || v.isNull();
}

bool IsNumeric(db::FieldType type) {
    return type == db::FieldType::Integer || type == db::FieldType::Float;
}

// The indicator of the current record in the row header: browsing, editing, inserting.
QString Indicator(TDataSetState state) {
    switch (state) {
    case dsEdit:
        return QString(QChar(0x270E));
    case dsInsert:
        return QStringLiteral("*");
    default:
        return QString(QChar(0x25B6));
    }
}

} // namespace

// Returns true only when the operation ran to its end. An EAbort gives false without a message, so
// its handler stands before those that report; other errors go to onError or, when none is set, to
// the log.
bool RunGridOperation(const TGridErrorHandler& onError, const std::function<void()>& operation) {
    auto report = [&](const Exception& e) {
        if (onError)
            onError(e);
        else
            qWarning("%s", qPrintable(e.Message));
    };
    try {
        operation();
        return true;
    } catch (const EAbort&) {
        return false;
    } catch (const Exception& e) {
        report(e);
    } catch (const std::exception& e) {
        report(Exception(QString::fromLocal8Bit(e.what())));
    }
    return false;
}

// ---- data link ----

// Shared by a link and the callbacks it put on a source: the link clears it when it stops listening.
struct TDataLink::Hook {
    // A plain pointer that holds only while the Hook lives: the link keeps the one lasting strong
    // reference and drops it in Detach, which its destructor calls too.
    TDataLink* link = nullptr;
};

namespace {

// Lives as long as the callback installed on a source: when the source drops the callback (the source
// goes away, or its callback is replaced), the link learns that it no longer hears that source.
struct SourceGuard {
    std::weak_ptr<void> hook;
    std::function<void()> gone;
    ~SourceGuard() {
        // An expired hook means the link has already detached, perhaps to listen to another
        // source, so its source_ must not be touched.
        if (!hook.expired() && gone)
            gone();
    }
};

} // namespace

TDataLink::TDataLink(std::function<void(TDataEvent)> handler) : handler_(std::move(handler)) {}

TDataLink::~TDataLink() {
    // Dropping the hook silences the callback that stays on the source; otherwise it would call
    // the handler of a destroyed link.
    Detach();
}

TDataSet* TDataLink::DataSet() const {
    return source_ ? source_->DataSet() : nullptr;
}

// Puts the link on the source's single OnDataChange by wrapping the handler already there, so
// several links can listen to one source. The earlier handler is called first, then this link's.
void TDataLink::Attach(TDataSource* source) {
    Detach();
    if (!source)
        return;
    hook_ = std::make_shared<Hook>();
    hook_->link = this;
    source_ = source;
    auto guard = std::make_shared<SourceGuard>();
    guard->hook = hook_;
    // The callback must hold the hook weakly: a strong reference would keep it alive after Detach,
    // and the link would go on receiving events.
    std::weak_ptr<Hook> weak = hook_;
    guard->gone = [weak] {
        if (auto hook = weak.lock())
            hook->link->source_ = nullptr;
    };
    std::function<void(TDataEvent)> previous = std::move(source->OnDataChange);
    // The callback owns the guard, so the guard is destroyed with the last copy of the callback.
    // When a later link wraps this callback in its own, the guard moves along and this link stays
    // connected.
    source->OnDataChange = [guard, weak, previous = std::move(previous)](TDataEvent event) {
        if (previous)
            previous(event);
        if (auto hook = weak.lock())
            hook->link->handler_(event);
    };
}

void TDataLink::Detach() {
    // The callback is not taken off the source, because later handlers may be wrapped around it.
    // It goes on passing events to the earlier handler but no longer finds this link.
    hook_.reset();
    source_ = nullptr;
}

// ---- grid model ----

TDataGridModel::TDataGridModel(QObject* parent)
    : QAbstractTableModel(parent), link_([this](TDataEvent event) { dataSetEvent(event); }) {}

TDataGridModel::~TDataGridModel() = default;

void TDataGridModel::SetDataSource(TDataSource* source) {
    // Setting the same source again must not attach a second time, as that would wrap the link's
    // own callback once more.
    if (source == link_.Source())
        return;
    link_.Attach(source);
    resetAll();
    emit currentRecordChanged();
}

void TDataGridModel::SetEditing(bool editing) {
    if (editing_ == editing)
        return;
    editing_ = editing;
    // The cell values are the same, but their flags depend on editing_, so the views are told to
    // look at the cells again. The corner indexes exist only when there is at least one row and
    // one column.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {});
}

void TDataGridModel::resetAll() {
    // Nothing stands between begin and end because the model keeps no copy of the records: views
    // ask for everything again and get it from the data set. A reset also clears the view's
    // current cell, so currentRecordChanged has to follow for the binding to restore it.
    beginResetModel();
    endResetModel();
    indicatorRow_ = CurrentRow();
}

void TDataGridModel::dataSetEvent(TDataEvent event) {
    const TDataSet* ds = DataSet();
    // The mark that a new record has been typed into has a meaning only during an insert, so it is
    // dropped as soon as the data set is in another state.
    if (!ds || ds->State() != dsInsert)
        insertModified_ = false;
    switch (event) {
    case TDataEvent::Scrolled: {
        const int row = CurrentRow();
        // A move repaints only two row headers, the one that loses the indicator and the one that
        // gets it. The remembered row may lie outside the table by now, hence the range check.
        if (indicatorRow_ >= 0 && indicatorRow_ < rowCount())
            emit headerDataChanged(Qt::Vertical, indicatorRow_, indicatorRow_);
        if (row >= 0)
            emit headerDataChanged(Qt::Vertical, row, row);
        indicatorRow_ = row;
        break;
    }
    case TDataEvent::StateChanged:
        // A reset here would close the cell editor being opened and invalidate the index in use,
        // so only the indicator is repainted.
        if (quietEdit_) {
            // The record went into edit for the cell being set: the rows stay as they are.
            const int row = CurrentRow();
            if (row >= 0)
                emit headerDataChanged(Qt::Vertical, row, row);
            break;
        }
        if (ds && ds->State() == dsInsert)
            insertModified_ = false;
        resetAll();
        break;
    default:
        resetAll();
        break;
    }
    emit currentRecordChanged();
}

bool TDataGridModel::isEditingRecord() const {
    const TDataSet* ds = DataSet();
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

int TDataGridModel::insertRowIndex() const {
    const TDataSet* ds = DataSet();
    if (!ds || ds->State() != dsInsert)
        return -1;
    // The new row takes the place of the current record but stands at most one past the last: with
    // 5 records, RecNo 2 gives row 2 and RecNo 7 gives row 5.
    return std::min(ds->RecNo(), ds->RecordCount());
}

// The view's row of the current record, or -1 when the data set is missing, closed or empty.
// During an insert it is the new record's row, even in an otherwise empty table.
int TDataGridModel::CurrentRow() const {
    const TDataSet* ds = DataSet();
    if (!ds || !ds->Active())
        return -1;
    if (ds->State() == dsInsert)
        return insertRowIndex();
    return ds->RecordCount() > 0 ? ds->RecNo() : -1;
}

int TDataGridModel::rowCount(const QModelIndex& parent) const {
    const TDataSet* ds = DataSet();
    if (parent.isValid() || !ds || !ds->Active())
        return 0;
    // A record being inserted is not yet counted by the data set but has a row of its own.
    return ds->RecordCount() + (ds->State() == dsInsert ? 1 : 0);
}

int TDataGridModel::columnCount(const QModelIndex& parent) const {
    TDataSet* ds = DataSet();
    if (parent.isValid() || !ds || !ds->Active())
        return 0;
    return ds->FieldCount();
}

// Translates a view row into a record. The record in edit or insert is read from the fields, which
// hold the values not yet posted; the others are read from the stored cells.
QVariant TDataGridModel::value(int row, int col) const {
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || col < 0 || col >= ds->FieldCount())
        return {};
    bool editedRecord = false;
    const int inserted = insertRowIndex();
    if (inserted >= 0) {
        editedRecord = row == inserted;
        // Rows below the new record are shifted by one: with the insert at row 2, row 1 is record
        // 1 and row 3 is record 2.
        if (row > inserted)
            --row;
    } else {
        editedRecord = ds->State() == dsEdit && row == ds->RecNo();
    }
    if (editedRecord) {
        // The values being entered, as entered (also one the engine refused).
        const TField* field = ds->Fields(col);
        if (field->IsNull())
            return {};
        const QVariant v = field->AsVariant();
        // An invalid date-time would show as nothing, so the field's text is returned and the user
        // can see and correct what was typed.
        if (v.typeId() == QMetaType::QDateTime && !v.toDateTime().isValid())
            return field->AsString();
        return v;
    }
    // Checked after the shift, since row now is a record number.
    if (row < 0 || row >= ds->RecordCount())
        return {};
    return ds->CellValue(row, col);
}

QVariant TDataGridModel::data(const QModelIndex& index, int role) const {
    TDataSet* ds = DataSet();
    if (!index.isValid() || !ds || index.column() >= columnCount() || index.row() >= rowCount())
        return {};
    const db::FieldType type = ds->Columns().at(size_t(index.column())).type;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const QVariant v = value(index.row(), index.column());
        if (IsNull(v))
            return QString();
        // Either the column's type or the value's own type marks a date-time, so text stored in a
        // date-time column is parsed as well. Text that cannot be parsed is shown as it is.
        if (type == db::FieldType::DateTime || v.typeId() == QMetaType::QDateTime) {
            const QDateTime dt =
                v.typeId() == QMetaType::QDateTime ? v.toDateTime() : ParseDateTime(v.toString());
            if (!dt.isValid())
                return v.toString();
            // Edited in a date-time editor; shown in the program's date-time text.
            return role == Qt::EditRole ? QVariant(dt) : QVariant(DateTimeToStr(dt));
        }
        switch (v.typeId()) {
        case QMetaType::QByteArray:
            return QStringLiteral("(BLOB)");
        case QMetaType::Double:
            // Fifteen significant digits hide the rounding of binary fractions: the sum of 0.1 and
            // 0.2 shows as 0.3, not 0.30000000000000004.
            return QString::number(v.toDouble(), 'g', 15);
        default:
            return v.toString();
        }
    }
    case Qt::TextAlignmentRole:
        if (IsNumeric(type))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant TDataGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    TDataSet* ds = DataSet();
    if (role != Qt::DisplayRole || !ds || !ds->Active())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= ds->FieldCount())
            return {};
        return ds->Fields(section)->FieldName;
    }
    // Rows other than the current one get an empty text, as the base class would put row numbers
    // there.
    return section == CurrentRow() ? Indicator(ds->State()) : QString();
}

Qt::ItemFlags TDataGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TDataSet* ds = DataSet();
    if (editing_ && ds && ds->FieldWritable(index.column())) // an expression's column is shown only
        f |= Qt::ItemIsEditable;
    return f;
}

// Turns what an editor delivers into a value of the column's type. Text that does not fit the type
// is passed on unchanged, so the refusal, and its message, come from the engine.
QVariant TDataGridModel::toFieldValue(int col, const QVariant& entered) const {
    if (IsNull(entered))
        return {};
    if (entered.typeId() != QMetaType::QString)
        return entered;
    const QString text = entered.toString();
    if (text.isEmpty()) // an emptied cell holds no value
        return {};
    bool ok = false;
    switch (DataSet()->Columns().at(size_t(col)).type) {
    case db::FieldType::Integer: {
        // " 42 " becomes the number 42, while "4.5" is no integer and leaves the switch to be
        // returned as text.
        const qlonglong n = text.trimmed().toLongLong(&ok);
        if (ok)
            return n;
        break;
    }
    case db::FieldType::Float: {
        // The user's locale is tried before the plain form with a decimal point. With a decimal
        // comma "1,5" gives 1.5, and where the point groups thousands "1.234" gives 1234.
        double d = QLocale().toDouble(text.trimmed(), &ok);
        if (!ok)
            d = text.trimmed().toDouble(&ok);
        if (ok)
            return d;
        break;
    }
    case db::FieldType::DateTime: {
        const QDateTime dt = ParseDateTime(text);
        if (dt.isValid())
            return dt;
        break;
    }
    default:
        break;
    }
    return text; // as typed: the engine takes it or refuses it
}

// Stores one cell in the data set's field without posting the record. True also means that nothing
// had to change; false means the cell cannot be edited, the move to its row failed or the value
// was refused.
bool TDataGridModel::setData(const QModelIndex& index, const QVariant& entered, int role) {
    TDataSet* ds = DataSet();
    if (role != Qt::EditRole || !index.isValid() || !editing_ || !ds || !ds->Active() || !ds->CanModify())
        return false;
    const int col = index.column();
    if (col >= columnCount() || index.row() >= rowCount() || !ds->FieldWritable(col))
        return false;
    // Converted before the comparison below, so that retyping the same number with spaces around
    // it does not count as a change.
    const QVariant newValue = toFieldValue(col, entered);
    const QVariant old = value(index.row(), col);
    // A cell left as it was changes nothing (the record does not go into edit for it).
    if (IsNull(old) && IsNull(newValue))
        return true;
    if (!IsNull(old) && !IsNull(newValue)) {
        const bool dateTimes =
            old.typeId() == QMetaType::QDateTime || newValue.typeId() == QMetaType::QDateTime;
        // Date-times are compared by the moment they stand for, as one side may be text in another
        // form. Two texts that fail to parse would both give an invalid date-time and look equal,
        // so a valid one is required too.
        if (dateTimes ? ParseDateTime(old.toString()) == ParseDateTime(newValue.toString()) &&
                            ParseDateTime(old.toString()).isValid()
                      : old.toString() == newValue.toString())
            return true;
    }
    // Fields belong to the current record, so the cell's row must be current before writing. The
    // move posts a record in edit elsewhere and fails if that post is refused.
    if (index.row() != CurrentRow() && !MoveTo(index.row()))
        return false;
    bool ok = false;
    {
        // Covers the state change caused by Edit() below; the flag gets its earlier value back
        // when the block is left, also after an error.
        QScopedValueRollback<bool> inSetData(quietEdit_, true);
        ok = RunGridOperation(OnError, [&] {
            if (ds->State() == dsBrowse)
                ds->Edit();
            ds->Fields(col)->SetAsVariant(newValue);
        });
    }
    // From now on the new record holds input, and focusChanged no longer cancels it when the grid
    // is left.
    if (ok && ds->State() == dsInsert)
        insertModified_ = true;
    const int row = CurrentRow();
    // The whole row is repainted, also after a failure, since the field may now hold the refused
    // value and the record's state may have changed.
    if (row >= 0)
        emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
    return ok;
}

// Makes the row current in the data set. Moving to the current row does nothing and leaves an edit
// open; moving elsewhere posts it first, and a refused post keeps the record where it is.
bool TDataGridModel::MoveTo(int row) {
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || row < 0 || row >= rowCount())
        return false;
    if (row == CurrentRow())
        return true;
    // Once a new record is posted it is a record like the others: the rows stay where they are.
    if (isEditingRecord() && !Post())
        return false;
    // No insert is open at this point, so view rows and record numbers, both counted from 0, are
    // the same.
    return RunGridOperation(OnError, [&] { ds->SetRecNo(row); });
}

bool TDataGridModel::EditRecord(int row) {
    TDataSet* ds = DataSet();
    if (!editing_ || !ds || !ds->Active() || !ds->CanModify())
        return false;
    if (row != CurrentRow() && !MoveTo(row))
        return false;
    // A record already in edit or insert needs no second Edit().
    if (ds->State() != dsBrowse)
        return true;
    // The caller is about to open a cell editor on this row, and a reset would take its index
    // away.
    QScopedValueRollback<bool> quiet(quietEdit_, true);
    return RunGridOperation(OnError, [&] { ds->Edit(); });
}

bool TDataGridModel::Post() {
    TDataSet* ds = DataSet();
    if (!isEditingRecord())
        return true;
    // A call that returns without an error is not enough: the record counts as posted only when
    // the data set has left edit and insert.
    return RunGridOperation(OnError, [&] { ds->Post(); }) && !isEditingRecord();
}

void TDataGridModel::Cancel() {
    TDataSet* ds = DataSet();
    if (isEditingRecord())
        RunGridOperation(OnError, [&] { ds->Cancel(); });
}

bool TDataGridModel::InsertRow() {
    TDataSet* ds = DataSet();
    // No row signals are sent here or in DeleteRow: the model is renewed by the events the data
    // set's source sends to dataSetEvent.
    return ds && RunGridOperation(OnError, [&] { ds->Insert(); });
}

bool TDataGridModel::DeleteRow() {
    TDataSet* ds = DataSet();
    return ds && RunGridOperation(OnError, [&] { ds->Delete(); });
}

// ---- binding of a view ----

namespace {

// The cell editors of a grid: opening one puts its record into edit, as typing into the cell does on the
// platform's grids (so that the navigator offers post and cancel while the value is being typed).
class CellDelegate final : public QStyledItemDelegate {
  public:
    CellDelegate(TDataGridModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // A null editor means the cell does not open. Only the current row is accepted, because
        // for another row EditRecord would first move the data set, and a post on the way could
        // reset the model under the index.
        if (!model_ || index.row() != model_->CurrentRow() || !model_->EditRecord(index.row()))
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

  private:
    // The delegate belongs to the view while the model may have another parent, so the model can
    // be destroyed first.
    QPointer<TDataGridModel> model_;
};

} // namespace

TGridBinding::TGridBinding(QTableView* view, TDataGridModel* model)
    : QObject(view), view_(view), model_(model) {
    // The model has to be set before the connections below, since setModel gives the view a new
    // selection model.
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

    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // A model reset leaves no current cell; the last column is remembered so that
                // followDataSet can return to it.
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
    // This signal covers the whole application, so focusChanged has to sort out the moves that
    // concern this grid.
    connect(qApp, &QApplication::focusChanged, this, &TGridBinding::focusChanged);
    view->installEventFilter(this);
    // The data set may already stand on a record, and no event will come to announce it.
    followDataSet();
}

// Browsing selects whole rows and opens no editors; editing selects single cells and opens an
// editor on a double click, a click on the selected cell, the edit key or typing.
void TGridBinding::SetEditing(bool editing) {
    if (!view_ || !model_)
        return;
    model_->SetEditing(editing);
    view_->setSelectionBehavior(editing ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    view_->setEditTriggers(editing ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                         QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                                   : QAbstractItemView::NoEditTriggers);
    const QModelIndex current = view_->currentIndex();
    // A new selection behaviour does not alter what is already selected, so the current cell is
    // selected again in the new way.
    if (current.isValid())
        view_->selectionModel()->select(current, editing ? QItemSelectionModel::ClearAndSelect
                                                         : QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
}

// The user moved to another row of the view, so the data set has to follow. If it cannot, the view
// is brought back.
void TGridBinding::viewRowChanged(const QModelIndex& current) {
    if (syncing_ || !model_ || !current.isValid())
        return;
    column_ = current.column();
    {
        // Events sent during the move reach followDataSet while the view and the data set still
        // differ. The flag holds it off, and the block ends before the call below, which would
        // otherwise return at once.
        QScopedValueRollback<bool> syncing(syncing_, true);
        model_->MoveTo(current.row());
    }
    // After a post the model was reset; after a refused one the view goes back to the record in edit.
    followDataSet();
}

void TGridBinding::followDataSet() {
    if (syncing_ || !view_ || !model_)
        return;
    const int row = model_->CurrentRow();
    if (row < 0)
        return;
    const QModelIndex current = view_->currentIndex();
    // When the row already agrees nothing is set, so the user's column and selection stay as they
    // are.
    if (current.isValid() && current.row() == row)
        return;
    // After a reset there is no current cell and the remembered column is used, limited to the
    // last one: column 7 becomes 3 in a table of 4 columns. Without columns the result is -1 and
    // the view is left alone.
    const int col = std::min(current.isValid() ? current.column() : column_, model_->columnCount() - 1);
    if (col < 0)
        return;
    // setCurrentIndex calls viewRowChanged, which must not treat this as a move by the user.
    QScopedValueRollback<bool> syncing(syncing_, true);
    view_->setCurrentIndex(model_->index(row, col));
}

// Handles Enter, Escape and Ctrl+Delete for the record as a whole. True means the key is used up;
// false leaves it to the view.
bool TGridBinding::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_ || event->type() != QEvent::KeyPress || !model_)
        return QObject::eventFilter(watched, event);
    // While a cell editor is open the keys are the editor's (a key it leaves comes up to the view).
    if (view_->currentIndex().isValid() && view_->indexWidget(view_->currentIndex()))
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    TDataSet* ds = model_->DataSet();
    const bool editingRecord = ds && (ds->State() == dsEdit || ds->State() == dsInsert);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // While browsing, Enter and Escape have no record to act on and keep their usual meaning
        // in the view.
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
        if (!(key->modifiers() & Qt::ControlModifier) || !model_->Editing() || !ds || !ds->CanModify() ||
            model_->rowCount() == 0)
            return false;
        // Without a ConfirmDelete the record is deleted without a question. The key is used up
        // even when the user declines.
        if (!ConfirmDelete || ConfirmDelete())
            model_->DeleteRow();
        return true;
    default:
        return false;
    }
}

// Leaving the grid cancels a new record into which nothing was entered, so that it is not left
// behind as an empty row. A new record with input, or an existing one in edit, stays open.
void TGridBinding::focusChanged(QWidget* old, QWidget* now) {
    if (!view_ || !model_)
        return;
    // An open cell editor is a child of the view, so moving between it and the grid is not
    // leaving.
    auto inView = [this](QWidget* w) { return w && (w == view_ || view_->isAncestorOf(w)); };
    // Only a move to another control of the same window is leaving the grid (not a box coming up).
    if (!inView(old) || !now || inView(now) || now->window() != view_->window())
        return;
    const TDataSet* ds = model_->DataSet();
    if (ds && ds->State() == dsInsert && !model_->InsertModified())
        model_->Cancel();
}

// Sets up a browsing grid in one call. The error handler is set before the source is attached, and
// the view owns both the model and the binding, so the caller has nothing to delete.
TGridBinding* BindGrid(QTableView* view, TDataSource* source, const TGridErrorHandler& onError) {
    auto* model = new TDataGridModel(view);
    model->OnError = onError;
    model->SetDataSource(source);
    return new TGridBinding(view, model);
}

// Closes the cell editor that has the focus if its grid shows this source, and keeps or drops the
// typed value according to commit. The nearest item view above the focused widget decides; a view
// on another source is left alone.
void CommitGridEditor(TDataSource* source, bool commit) {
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
        // The value must be handed over before the editor is closed, while the editor still holds
        // it.
        if (commit)
            emit delegate->commitData(editor);
        // NoHint differs from the hint that Enter gives, so the binding does not post: the record
        // stays in edit and the caller decides what happens to it.
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        return;
    }
}
