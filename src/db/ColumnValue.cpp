/*
 * Turns an edited value into its column's own kind or throws, changing the value only once a
 * conversion has succeeded. Numeric columns parse text, and integer columns also take whole
 * floats; date-time columns parse text but keep a bare time of day as text. Each rejection goes
 * through refuse, which never returns, so the switch cases that end in it need no break.
 */
#include "db/ColumnValue.h"

#include "db/DatabaseError.h"
#include "db/DateTimeText.h"
#include "db/Values.h"

#include <QDateTime>
#include <cmath>

namespace db {

namespace {

bool isTimeOfDay(const QString& s)
{
    for (const char* format : {"hh:mm:ss.zzz", "hh:mm:ss", "hh:mm"})
        if (QTime::fromString(s, QLatin1String(format)).isValid())
            return true;
    return false;
}

// Dates, times and bytes never stand for a number.
bool isDateOrBytes(ValueKind kind)
{
    return kind == ValueKind::DateTime || kind == ValueKind::Date || kind == ValueKind::Time
           || kind == ValueKind::Bytes;
}

[[noreturn]] void refuse(const Value& value, const char* what, const QString& fieldName)
{
    throw EDatabaseError(QStringLiteral("'%1' is not a valid %2 for field '%3'.")
                             .arg(value.toVariant().toString(), QLatin1String(what), fieldName));
}

} // namespace

void checkColumnValue(const QString& fieldName, FieldType type, Value& value)
{
    const ValueKind kind = value.kind();
    if (kind == ValueKind::Null)
        return;
    switch (type) {
    case FieldType::Integer:
    case FieldType::Float: {
        const bool integer = type == FieldType::Integer;
        if (kind == ValueKind::Text) {
            bool ok = false;
            const QString s = value.text().trimmed();
            if (integer) {
                const qlonglong n = s.toLongLong(&ok);
                if (ok)
                    return value.setInt(n);
            } else {
                const double d = s.toDouble(&ok);
                if (ok && std::isfinite(d))
                    return value.setFloat(d);
            }
        } else if (integer && kind == ValueKind::Float) {
            const double d = value.number();
            // The bound stays under 2^63, about 9.223e18, because casting a double beyond the
            // range of qlonglong is undefined. So 3.0 becomes 3, while 2.5 and 1e19 are refused.
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
                return value.setInt(qlonglong(d));
        } else if (!isDateOrBytes(kind)) {
            // Kinds that reach this point pass unchanged, such as a float for a float column.
            return;
        }
        refuse(value, integer ? "integer value" : "number", fieldName);
    }
    case FieldType::DateTime:
        switch (kind) {
        case ValueKind::DateTime:
            if (value.dateTime().isValid())
                return;
            break;
        case ValueKind::Date:
            if (value.variant().toDate().isValid())
                return;
            break;
        case ValueKind::Text: {
            const QString s = value.text().trimmed();
            const QDateTime dt = dateTimeFromText(s);
            if (dt.isValid())
                return value.setDateTime(dt);
            // Reached only when no full date-time was read; " 14:30 " is then kept as the text
            // "14:30".
            if (isTimeOfDay(s))
                return value.setText(s);
            break;
        }
        default:
            break;
        }
        refuse(value, "date and time", fieldName);
    case FieldType::Text:
    case FieldType::Blob:
    case FieldType::Unknown:
        break;
    }
}

} // namespace db
