#pragma once
// The check of a value written into a column of a live result against the column's kind, made before
// the record goes to the engine, so that every engine refuses the same wrong values with the same words.
#include "db/Driver.h"
#include "db/Value.h"

namespace db {

// Makes the value the column's own: a number for a number column, a date-time for a date-time column
// (a time of day alone stays as written). Text that is no value of the column's kind raises
// EDatabaseError naming the text and the field, the value left as it was. Nulls, and values of text,
// binary or unknown columns, stay as they are.
void checkColumnValue(const QString& fieldName, FieldType type, Value& value);

} // namespace db
