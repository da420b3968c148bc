#pragma once
// The type of a value and whether it is null, answered inline: the layer asks this for every value of
// every row it writes, and the library's own calls cost more than the answer.
#include <QVariant>

namespace db {

inline int valueType(const QVariant& v) { return v.data_ptr().typeId(); }

// As QVariant::isNull(): no value, or a null pointer.
inline bool isNullValue(const QVariant& v)
{
    const QVariant::Private& d = v.data_ptr();
    if (d.is_null)
        return true;
    switch (d.typeId()) {
    case QMetaType::QString: case QMetaType::LongLong: case QMetaType::Int: case QMetaType::Double:
    case QMetaType::QDateTime: case QMetaType::QByteArray: return false;
    default: return v.isNull();
    }
}

} // namespace db
