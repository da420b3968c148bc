#pragma once
// The check of a value written into a column of a live result against the column's kind, made before
// the record goes to the engine, so that every engine refuses the same wrong values with the same words.
#include "db/Driver.h"

#include <QVariant>

namespace db {

// The value as the column takes it: a number for a number column, a date-time for a date-time column
// (a time of day alone stays as written). Text that is no value of the column's kind raises
// EDatabaseError naming the text and the field. Nulls, and values of text, binary or unknown columns,
// pass as they are.
QVariant checkedColumnValue(const QString& fieldName, FieldType type, const QVariant& value);

} // namespace db
