/*
 * Presents a dataset to table views without copying its rows: cells are read on demand, and those
 * of the record being edited or inserted come from the dataset's fields. Events of the data source
 * reach dataSetEvent, which answers with header updates or a full reset. setData converts the
 * entry, moves the dataset to the row, puts the record into edit and stores the value, with
 * quietEdit_ set so that the state change this causes does not reset the model. The dataset
 * operations run through RunGridOperation with OnError, and its result is taken as success or
 * failure.
 */
#include "window/grid/DataGridModel.h"

#include "db/DataSet.h"
#include "db/DateTimeText.h"
#include "rtl/Format.h"

#include <QDateTime>
#include <QLocale>
#include <QScopedValueRollback>
#include <algorithm>

namespace {

// A date-time given as text: the data layer's forms, or those the grid shows (a day alone is midnight).
QDateTime ParseDateTime(const QString& text)
{
    QDateTime dt = db::dateTimeFromText(text);
    if (!dt.isValid()) {
        const QLocale locale;
        const QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
        dt = locale.toDateTime(text.trimmed(), dateFormat + u' ' + LongTimeFormat());
        // A text that is no date either stays invalid through startOfDay, and validity is what the
        // callers test.
        if (!dt.isValid())
            dt = locale.toDate(text.trimmed(), dateFormat).startOfDay();
    }
    return dt;
}

bool IsNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

bool IsNumeric(db::FieldType type) { return type == db::FieldType::Integer || type == db::FieldType::Float; }

// The indicator of the current record in the row header: browsing, editing, inserting.
QString Indicator(TDataSetState state)
{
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

TDataGridModel::TDataGridModel(QObject* parent)
    : QAbstractTableModel(parent), listener_([this](TDataEvent event) { dataSetEvent(event); })
{}

TDataGridModel::~TDataGridModel() = default;

void TDataGridModel::SetDataSource(TDataSource* source)
{
    if (source == listener_.Source())
        return;
    listener_.Listen(source);
    resetAll();
    emit currentRecordChanged();
}

void TDataGridModel::SetEditing(bool editing)
{
    if (editing_ == editing)
        return;
    editing_ = editing;
    // The cells hold the same values, but their flags depend on editing_, and this makes the views
    // ask again. An empty grid has no valid corner indexes to send.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {});
}

void TDataGridModel::resetAll()
{
    // The views rebuild their headers on a reset; a grid that showed nothing and still has nothing to show
    // (the window locked for a job, a closed dataset closed again) is left as it is.
    const bool empty = rowCount() == 0 && columnCount() == 0;
    if (!(empty && shownEmpty_)) {
        // Nothing stands between the two calls because the dataset has already changed when its
        // event arrives.
        beginResetModel();
        endResetModel();
        shownEmpty_ = empty;
    }
    indicatorRow_ = CurrentRow();
}

void TDataGridModel::dataSetEvent(TDataEvent event)
{
    const TDataSet* ds = DataSet();
    // The flag speaks of a record being inserted, so it falls as soon as there is none, whatever
    // the event.
    if (!ds || ds->State() != dsInsert)
        insertModified_ = false;
    switch (event) {
    case TDataEvent::Scrolled: {
        const int row = CurrentRow();
        // The mark is removed from the old row and drawn on the new one. The old row is checked
        // against the count, as it may no longer exist.
        if (indicatorRow_ >= 0 && indicatorRow_ < rowCount())
            emit headerDataChanged(Qt::Vertical, indicatorRow_, indicatorRow_);
        if (row >= 0)
            emit headerDataChanged(Qt::Vertical, row, row);
        indicatorRow_ = row;
        break;
    }
    case TDataEvent::StateChanged:
        // A reset at this point would make the views close the cell editor and would invalidate
        // the index setData is working with.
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

bool TDataGridModel::isEditingRecord() const
{
    const TDataSet* ds = DataSet();
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

int TDataGridModel::insertRowIndex() const
{
    const TDataSet* ds = DataSet();
    if (!ds || ds->State() != dsInsert)
        return -1;
    // With 5 stored records, RecNo 2 puts the new record at row 2, and a RecNo of 5 or more puts
    // it at row 5, after the last.
    return std::min(ds->RecNo(), ds->RecordCount());
}

int TDataGridModel::CurrentRow() const
{
    const TDataSet* ds = DataSet();
    if (!ds || !ds->Active())
        return -1;
    if (ds->State() == dsInsert)
        return insertRowIndex();
    // RecNo counts from 0 and serves as the row unchanged; -1 stands for no current row.
    return ds->RecordCount() > 0 ? ds->RecNo() : -1;
}

int TDataGridModel::rowCount(const QModelIndex& parent) const
{
    const TDataSet* ds = DataSet();
    if (parent.isValid() || !ds || !ds->Active())
        return 0;
    // The record being inserted is not part of RecordCount and takes one row more.
    return ds->RecordCount() + (ds->State() == dsInsert ? 1 : 0);
}

int TDataGridModel::columnCount(const QModelIndex& parent) const
{
    TDataSet* ds = DataSet();
    if (parent.isValid() || !ds || !ds->Active())
        return 0;
    return ds->FieldCount();
}

QVariant TDataGridModel::value(int row, int col) const
{
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || col < 0 || col >= ds->FieldCount())
        return {};
    bool editedRecord = false;
    const int inserted = insertRowIndex();
    if (inserted >= 0) {
        editedRecord = row == inserted;
        // Rows below the new record sit one further down than in the dataset: with the insertion
        // at row 2, row 3 reads stored record 2.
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
        // An invalid date-time has no text of its own to show, so the field's text is returned.
        if (v.typeId() == QMetaType::QDateTime && !v.toDateTime().isValid())
            return field->AsString();
        return v;
    }
    if (row < 0 || row >= ds->RecordCount())
        return {};
    return ds->CellValue(row, col);
}

QVariant TDataGridModel::data(const QModelIndex& index, int role) const
{
    TDataSet* ds = DataSet();
    if (!index.isValid() || !ds || index.column() >= columnCount() || index.row() >= rowCount())
        return {};
    const db::Column& column = ds->Columns().at(size_t(index.column()));
    const db::FieldType type = column.type;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const QVariant v = value(index.row(), index.column());
        if (IsNull(v))
            return QString();
        // The column type is tested as well as the value's, because a date may arrive as text. It
        // is then parsed, and text that cannot be parsed is shown as it is.
        if (type == db::FieldType::DateTime || v.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = v.typeId() == QMetaType::QDateTime ? v.toDateTime() : ParseDateTime(v.toString());
            if (!dt.isValid())
                return v.toString();
            // A DATE column's day is shown and edited without a time of day; a date-time in the program's
            // date-time text, edited in a date-time editor.
            if (column.dateOnly)
                return role == Qt::EditRole ? QVariant(dt.date())
                                            : QVariant(QLocale().toString(dt.date(), QLocale::ShortFormat));
            return role == Qt::EditRole ? QVariant(dt) : QVariant(DateTimeToStr(dt));
        }
        switch (v.typeId()) {
        case QMetaType::QByteArray:
            return QStringLiteral("(BLOB)");
        case QMetaType::Double:
            // Fifteen digits hide binary rounding: 0.1 + 0.2 shows as 0.3, not
            // 0.30000000000000004.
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

QVariant TDataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    TDataSet* ds = DataSet();
    if (role != Qt::DisplayRole || !ds || !ds->Active())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= ds->FieldCount())
            return {};
        return ds->Fields(section)->FieldName;
    }
    return section == CurrentRow() ? Indicator(ds->State()) : QString();
}

Qt::ItemFlags TDataGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TDataSet* ds = DataSet();
    if (editing_ && ds && ds->FieldWritable(index.column())) // an expression's column is shown only
        f |= Qt::ItemIsEditable;
    return f;
}

// Turns typed text into a value of the column's type; no text and empty text both become null.
// Text that does not fit the type is passed on instead of being dropped, so the user's entry is
// not lost here.
QVariant TDataGridModel::toFieldValue(int col, const QVariant& entered) const
{
    if (IsNull(entered))
        return {};
    // An editor with a typed value, such as a date-time, needs no conversion.
    if (entered.typeId() != QMetaType::QString)
        return entered;
    const QString text = entered.toString();
    if (text.isEmpty()) // an emptied cell holds no value
        return {};
    bool ok = false;
    switch (DataSet()->Columns().at(size_t(col)).type) {
    case db::FieldType::Integer: {
        const qlonglong n = text.trimmed().toLongLong(&ok);
        if (ok)
            return n;
        break;
    }
    case db::FieldType::Float: {
        // The user's locale goes first, the plain form with a decimal point second. In a German
        // locale "1,5" passes the first try, and so does "1.500", as 1500.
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

bool TDataGridModel::setData(const QModelIndex& index, const QVariant& entered, int role)
{
    TDataSet* ds = DataSet();
    if (role != Qt::EditRole || !index.isValid() || !editing_ || !ds || !ds->Active() || !ds->CanModify())
        return false;
    const int col = index.column();
    if (col >= columnCount() || index.row() >= rowCount() || !ds->FieldWritable(col))
        return false;
    const QVariant newValue = toFieldValue(col, entered);
    const QVariant old = value(index.row(), col);
    // A cell left as it was changes nothing (the record does not go into edit for it).
    if (IsNull(old) && IsNull(newValue))
        return true;
    if (!IsNull(old) && !IsNull(newValue)) {
        // Date-times are compared as parsed values, since one moment can be written in several
        // ways. The validity test keeps two texts that both fail to parse from counting as equal.
        const bool dateTimes = old.typeId() == QMetaType::QDateTime || newValue.typeId() == QMetaType::QDateTime;
        if (dateTimes ? ParseDateTime(old.toString()) == ParseDateTime(newValue.toString())
                            && ParseDateTime(old.toString()).isValid()
                      : old.toString() == newValue.toString())
            return true;
    }
    // A cell outside the current record takes the dataset there first, which posts a record still
    // being edited. If that fails, the new value is not stored.
    if (index.row() != CurrentRow() && !MoveTo(index.row()))
        return false;
    bool ok = false;
    {
        // Limited to this block, and restored however it is left, so that later state changes
        // reset the model again.
        QScopedValueRollback<bool> inSetData(quietEdit_, true);
        ok = RunGridOperation(OnError, [&] {
            // A record already in edit or insert simply takes the further value.
            if (ds->State() == dsBrowse)
                ds->Edit();
            ds->Fields(col)->SetAsVariant(newValue);
        });
    }
    // A new record counts as modified only after a cell has accepted a value.
    if (ok && ds->State() == dsInsert)
        insertModified_ = true;
    // Sent after a failure too, so the row is drawn from what the fields now hold. The whole row
    // is covered, not just the cell that was set.
    const int row = CurrentRow();
    if (row >= 0)
        emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
    return ok;
}

bool TDataGridModel::MoveTo(int row)
{
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || row < 0 || row >= rowCount())
        return false;
    // Staying on the record posts nothing, so several of its cells can be changed before it is
    // posted.
    if (row == CurrentRow())
        return true;
    // Once a new record is posted it is a record like the others: the rows stay where they are.
    if (isEditingRecord() && !Post())
        return false;
    return RunGridOperation(OnError, [&] { ds->SetRecNo(row); });
}

bool TDataGridModel::EditRecord(int row)
{
    TDataSet* ds = DataSet();
    if (!editing_ || !ds || !ds->Active() || !ds->CanModify())
        return false;
    if (row != CurrentRow() && !MoveTo(row))
        return false;
    if (ds->State() != dsBrowse)
        return true;
    // Here too the rows stay as they are: only the row header changes to the editing mark.
    QScopedValueRollback<bool> quiet(quietEdit_, true);
    return RunGridOperation(OnError, [&] { ds->Edit(); });
}

bool TDataGridModel::Post()
{
    TDataSet* ds = DataSet();
    if (!isEditingRecord())
        return true;
    // The state is looked at afterwards as well: a record still in edit counts as not posted, and
    // MoveTo then stays where it is.
    return RunGridOperation(OnError, [&] { ds->Post(); }) && !isEditingRecord();
}

void TDataGridModel::Cancel()
{
    TDataSet* ds = DataSet();
    // True only when there is a dataset, so ds needs no test of its own.
    if (isEditingRecord())
        RunGridOperation(OnError, [&] { ds->Cancel(); });
}

// Announces no row itself: the views learn of the new record through dataSetEvent.
bool TDataGridModel::InsertRow()
{
    TDataSet* ds = DataSet();
    return ds && RunGridOperation(OnError, [&] { ds->Insert(); });
}

// Deletes the current record without asking, so any question to the user has to come before the
// call.
bool TDataGridModel::DeleteRow()
{
    TDataSet* ds = DataSet();
    return ds && RunGridOperation(OnError, [&] { ds->Delete(); });
}
