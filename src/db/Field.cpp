/*
 * Reads and writes one column through its dataset, addressed by Index; the field keeps no value of
 * its own. The getters here ask fieldValue() again at each call and convert the answer, and the
 * setters go through editValue(), so the dataset must outlive the field.
 */
#include "db/Field.h"

#include "db/DataSet.h"
#include "db/DatabaseError.h"
#include "db/DateTimeText.h"
#include "db/Values.h"

bool TField::IsNull() const { return dataSet_->fieldValue(Index).isNull(); }

QVariant TField::dateTimeVariant() const
{
    QVariant v = dataSet_->fieldValue(Index);
    // Engines that keep date-times as text (SQLite) hand over one they could not read as such as text.
    if (db::valueKind(v) == db::ValueKind::Text)
        return db::dateTimeFromText(db::textOf(v));
    return v;
}

QString TField::AsString() const
{
    const QVariant v = dataSet_->fieldValue(Index);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    return v.toString();
}

// Shares the rules of AsLargeInt(): null reads as 0 and text that is no number raises.
int TField::AsInteger() const { return int(AsLargeInt()); }

int64_t TField::AsLargeInt() const
{
    const QVariant v = dataSet_->fieldValue(Index);
    // An empty variant fails the conversion below, so null is answered first; otherwise it would
    // raise instead of giving 0.
    if (v.isNull())
        return 0;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok)
        throw EDatabaseError(
            QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(v.toString(), FieldName));
    return n;
}

double TField::AsFloat() const { return dataSet_->fieldValue(Index).toDouble(); }

QDateTime TField::AsDateTime() const { return AsVariant().toDateTime(); }

void TField::SetAsVariant(const QVariant& v) { dataSet_->editValue(Index).setVariant(v); }

void TField::SetAsInteger(int v) { dataSet_->editValue(Index).setInt(v); }

void TField::SetAsDateTime(const QDateTime& v) { dataSet_->editValue(Index).setDateTime(v); }

void TField::Clear() { dataSet_->editValue(Index).setNull(); }
