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

// The first LF or CR in [p, end), or end: one pass over the text for both, eight units at a time.
const char16_t* findLineEnd(const char16_t* p, const char16_t* end)
{
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi16('\n');
    const __m128i cr = _mm_set1_epi16('\r');
    for (; end - p >= 8; p += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(units, lf), _mm_cmpeq_epi16(units, cr)));
        if (mask != 0)
            return p + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    for (; p < end; ++p)
        if (*p == u'\n' || *p == u'\r')
            return p;
    return end;
}

} // namespace

void TStrings::SetText(const QString& text)
{
    lines_.clear();
    // A line ends at LF, CR LF or a lone CR.
    const char16_t* const begin = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = begin + text.size();
    const char16_t* at = findLineEnd(begin, end);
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
        at = findLineEnd(start, end);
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
