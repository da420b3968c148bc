#pragma once
// The type of a value, whether it is null, and plain text as bytes, answered inline: the layer asks this
// for every value of every row it writes, and the library's own calls cost more than the answer.
#include <QString>
#include <QVariant>
#include <cstddef>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// Copies the text to s.size() bytes while it is all ASCII (then it is its own UTF-8); false, with part of
// it written, when it is not.
inline bool narrowAscii(const QString& s, char* to)
{
    const char16_t* from = reinterpret_cast<const char16_t*>(s.constData());
    const size_t n = size_t(s.size());
    size_t i = 0;
#ifdef __SSE2__
    const __m128i high = _mm_set1_epi16(short(0xff80));
    for (; i + 8 <= n; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, high), _mm_setzero_si128())) != 0xffff)
            return false;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(units, units));
    }
#endif
    for (; i < n; ++i) {
        if (from[i] >= 0x80)
            return false;
        to[i] = char(from[i]);
    }
    return true;
}

} // namespace db
