#include "rtl/Strings.h"

#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

QString TStrings::Text() const
{
    qsizetype size = 0;
    for (const QString& line : lines_)
        size += line.size() + 2;
    QString out;
    out.reserve(size);
    for (const QString& line : lines_) {
        out += line;
        out += QLatin1String("\r\n");
    }
    return out;
}

namespace {

#ifdef __SSE2__
// A bit per unit of the sixteen at p that is LF or CR. The units are packed to bytes: one beyond ASCII
// saturates to 0x00 or 0xff, neither of them a line end.
unsigned lineEndBits(const char16_t* p)
{
    const __m128i units = _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)));
    return unsigned(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(units, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(units, _mm_set1_epi8('\r')))));
}
#endif

// The first LF or CR in [p, end), or end: one pass over the text for both, sixteen units at a time. The
// units from begin on may be read: a rest shorter than sixteen is looked at in the last sixteen of them.
const char16_t* findLineEnd(const char16_t* begin, const char16_t* p, const char16_t* end)
{
#ifdef __SSE2__
    for (; end - p >= 16; p += 16)
        if (const unsigned mask = lineEndBits(p))
            return p + __builtin_ctz(mask);
    if (p < end && end - begin >= 16) {
        const unsigned seen = unsigned(p - (end - 16)); // units of the last sixteen looked at already
        const unsigned mask = lineEndBits(end - 16) >> seen;
        return mask ? p + __builtin_ctz(mask) : end;
    }
#else
    (void)begin;
#endif
    for (; p < end; ++p)
        if (*p == u'\n' || *p == u'\r')
            return p;
    return end;
}

// The first LF or CR in the bytes [p, end), or end: sixteen bytes at a time. Neither byte is ever part of a
// longer UTF-8 sequence, so the bytes split where their text would.
const char* findByteLineEnd(const char* p, const char* end)
{
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr)));
        if (mask != 0)
            return p + __builtin_ctz(unsigned(mask));
    }
#endif
    for (; p < end; ++p)
        if (*p == '\n' || *p == '\r')
            return p;
    return end;
}

// Widens n bytes to UTF-16 units while they are all ASCII (then they are their own UTF-16); false, with
// part of them written, when they are not.
bool widenAscii(const char* from, size_t n, char16_t* to)
{
    size_t i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        if (_mm_movemask_epi8(bytes) != 0)
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
    if (i < n && n >= 16) { // the rest as the last sixteen, some of them written again
        i = n - 16;
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        if (_mm_movemask_epi8(bytes) != 0)
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 8), _mm_unpackhi_epi8(bytes, zero));
        return true;
    }
#endif
    for (; i < n; ++i) {
        if (static_cast<unsigned char>(from[i]) >= 0x80)
            return false;
        to[i] = char16_t(from[i]);
    }
    return true;
}

// The UTF-8 line of n bytes as text, with CR LF after it; an empty line stays empty (a statement of
// nothing, as it was).
QString endedLine(const char* line, size_t n)
{
    if (n == 0)
        return QString();
    QString text(qsizetype(n) + 2, Qt::Uninitialized);
    char16_t* units = reinterpret_cast<char16_t*>(text.data());
    if (!widenAscii(line, n, units))
        return QString::fromUtf8(line, qsizetype(n)) + QLatin1String("\r\n");
    units[n] = u'\r';
    units[n + 1] = u'\n';
    return text;
}

} // namespace

QString TStrings::JoinedText(const QString& text)
{
    const char16_t* const begin = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = begin + text.size();
    if (begin != end) {
        const char16_t* at = findLineEnd(begin, begin, end);
        if (at == end)
            return text + QLatin1String("\r\n");
        if (at + 2 == end && at[0] == u'\r' && at[1] == u'\n')
            return text;
    }
    TStrings lines;
    lines.SetText(text);
    return lines.Text();
}

void TScriptLines::SetUtf8(const QByteArray& utf8)
{
    lines_.clear();
    // A line ends at LF, CR LF or a lone CR, as TStrings::SetText has it.
    const char* p = utf8.constData();
    const char* const end = p + utf8.size();
    while (p < end) {
        const char* at = findByteLineEnd(p, end);
        lines_ << endedLine(p, size_t(at - p));
        if (at == end)
            break;
        p = at + 1;
        if (*at == '\r' && p < end && *p == '\n') // CR LF
            ++p;
    }
}

void TStrings::SetText(const QString& text)
{
    lines_.clear();
    // A line ends at LF, CR LF or a lone CR.
    const char16_t* const begin = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = begin + text.size();
    const char16_t* at = findLineEnd(begin, begin, end);
    if (at == end) { // one line: kept as it is, not copied
        if (!text.isEmpty())
            lines_ << text;
        return;
    }
    const char16_t* start = begin;
    for (;;) {
        lines_ << text.mid(start - begin, at - start);
        if (at == end)
            break;
        start = at + 1;
        if (*at == u'\r' && start < end && *start == u'\n') // CR LF
            ++start;
        if (start == end)
            break;
        at = findLineEnd(begin, start, end);
    }
}

// The same line ends as SetText: LF, CR LF and a lone CR each end a line, and a last line without an end
// counts too.
int TStrings::CountLines(const QByteArray& utf8)
{
    int lines = 0;
    const char* p = utf8.constData(); // the start of the line in hand
    const char* const end = p + utf8.size();
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', size_t((lf ? lf : end) - p)));
        if (cr)
            p = cr + 1 < end && cr[1] == '\n' ? cr + 2 : cr + 1;
        else if (lf)
            p = lf + 1;
        else
            break;
        ++lines;
    }
    return lines + (p < end ? 1 : 0);
}
