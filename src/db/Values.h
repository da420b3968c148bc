#pragma once
// The one classification of the values the layer binds and writes, and plain text as bytes. Every driver,
// the row buffer and the column checks ask valueKind() and act on its answer, so that a value of one type
// means the same to every engine.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstddef>
#include <cstdint>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace db {

enum class ValueKind : unsigned char {
    Null,     // no value (QVariant::isNull)
    Int,      // any integer type or bool that fits 64 signed bits: toLongLong()
    Float,    // double, float, or an unsigned integer beyond 64 signed bits: toDouble()
    DateTime, // QDateTime, valid or not (check isValid before reading its parts)
    Date,     // QDate, valid or not
    Time,     // QTime
    Text,     // QString: textOf()
    Bytes,    // QByteArray
    Other     // anything else: as toString() gives it
};

inline ValueKind valueKind(const QVariant& v)
{
    if (v.isNull())
        return ValueKind::Null;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return ValueKind::Int;
    case QMetaType::ULongLong:
        return v.toULongLong() > uint64_t(INT64_MAX) ? ValueKind::Float : ValueKind::Int;
    case QMetaType::Double:
    case QMetaType::Float:
        return ValueKind::Float;
    case QMetaType::QDateTime:
        return ValueKind::DateTime;
    case QMetaType::QDate:
        return ValueKind::Date;
    case QMetaType::QTime:
        return ValueKind::Time;
    case QMetaType::QString:
        return ValueKind::Text;
    case QMetaType::QByteArray:
        return ValueKind::Bytes;
    default:
        return ValueKind::Other;
    }
}

// The value of a Text, DateTime or Bytes kind, read in place (no copy).
inline const QString& textOf(const QVariant& v) { return *static_cast<const QString*>(v.constData()); }
inline const QDateTime& dateTimeOf(const QVariant& v) { return *static_cast<const QDateTime*>(v.constData()); }
inline const QByteArray& bytesOf(const QVariant& v) { return *static_cast<const QByteArray*>(v.constData()); }

// Copies the text to s.size() bytes while it is all ASCII (then it is its own UTF-8); false, with part of
// it written, when it is not.
inline bool narrowAscii(const QString& s, char* to)
{
    const char16_t* from = reinterpret_cast<const char16_t*>(s.constData());
    const size_t n = size_t(s.size());
    size_t i = 0;
#ifdef __SSE2__
    // Sixteen units a turn: one test of both halves' high bits, one store of their bytes.
    const __m128i high = _mm_set1_epi16(short(0xff80));
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 8));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(a, b), high), _mm_setzero_si128())) != 0xffff)
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(a, b));
    }
    if (i < n && n >= 16) { // the rest as the last sixteen, some of them written again
        i = n - 16;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 8));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(a, b), high), _mm_setzero_si128())) != 0xffff)
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(a, b));
        return true;
    }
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
