#include "db/ColumnValue.h"

#include "db/DatabaseError.h"
#include "db/Values.h"

#include <QDateTime>
#include <cmath>

namespace db {

namespace {

QDateTime isoDateTime(const QString& s)
{
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    for (const char* format : {"yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm"})
        if (!dt.isValid())
            dt = QDateTime::fromString(s, QLatin1String(format));
    if (!dt.isValid()) {
        const QDate date = QDate::fromString(s, Qt::ISODate);
        if (date.isValid())
            dt = QDateTime(date, QTime(0, 0));
    }
    return dt;
}

bool isTimeOfDay(const QString& s)
{
    for (const char* format : {"hh:mm:ss.zzz", "hh:mm:ss", "hh:mm"})
        if (QTime::fromString(s, QLatin1String(format)).isValid())
            return true;
    return false;
}

[[noreturn]] void refuse(const QVariant& value, const char* what, const QString& fieldName)
{
    throw EDatabaseError(QStringLiteral("'%1' is not a valid %2 for field '%3'.")
                             .arg(value.toString(), QLatin1String(what), fieldName));
}

} // namespace

QVariant checkedColumnValue(const QString& fieldName, FieldType type, const QVariant& value)
{
    if (isNullValue(value))
        return value;
    const int valueType = db::valueType(value);
    switch (type) {
    case FieldType::Integer:
        switch (valueType) {
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
        case QMetaType::Bool: case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long:
        case QMetaType::ULong:
            return value;
        case QMetaType::Double: case QMetaType::Float: {
            const double d = value.toDouble();
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
                return qlonglong(d);
            break;
        }
        case QMetaType::QString: {
            bool ok = false;
            const qlonglong n = value.toString().trimmed().toLongLong(&ok);
            if (ok)
                return n;
            break;
        }
        case QMetaType::QDateTime: case QMetaType::QDate: case QMetaType::QTime: case QMetaType::QByteArray:
            break;
        default:
            return value;
        }
        refuse(value, "integer value", fieldName);
    case FieldType::Float:
        switch (valueType) {
        case QMetaType::QString: {
            bool ok = false;
            const double d = value.toString().trimmed().toDouble(&ok);
            if (ok && std::isfinite(d))
                return d;
            break;
        }
        case QMetaType::QDateTime: case QMetaType::QDate: case QMetaType::QTime: case QMetaType::QByteArray:
            break;
        default:
            return value;
        }
        refuse(value, "number", fieldName);
    case FieldType::DateTime:
        switch (valueType) {
        case QMetaType::QDateTime:
            if (value.toDateTime().isValid())
                return value;
            break;
        case QMetaType::QDate:
            if (value.toDate().isValid())
                return value;
            break;
        case QMetaType::QString: {
            const QString s = value.toString().trimmed();
            const QDateTime dt = isoDateTime(s);
            if (dt.isValid())
                return dt;
            if (isTimeOfDay(s))
                return s;
            break;
        }
        default:
            break;
        }
        refuse(value, "date and time", fieldName);
    case FieldType::Text: case FieldType::Blob: case FieldType::Unknown:
        break;
    }
    return value;
}

} // namespace db
