/*
 * Turns UTF-16 text into UTF-8 bytes in a caller's buffer, by a short cut for plain ASCII and
 * otherwise one code point at a time.
 */
#include "db/firebird/FirebirdText.h"

#include "db/Values.h"

namespace db::fb {

size_t encodeUtf8(const QString& s, char* out, size_t capacity)
{
    if (size_t(s.size()) <= capacity && narrowAscii(s, out))
        return size_t(s.size());
    const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
    const char16_t* end = p + s.size();
    size_t n = 0;
    auto put = [&](unsigned char c) {
        // Bytes past capacity are counted but not stored, so a result above capacity means that
        // out holds a cut-off text.
        if (n < capacity)
            out[n] = char(c);
        ++n;
    };
    while (p < end) {
        char32_t c = *p++;
        if (c < 0x80) {
            put(static_cast<unsigned char>(c));
            continue;
        }
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80.
        if (c >= 0xD800 && c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD; // a lone surrogate
        if (c < 0x800) {
            put(static_cast<unsigned char>(0xC0 | (c >> 6)));
        } else if (c < 0x10000) {
            put(static_cast<unsigned char>(0xE0 | (c >> 12)));
            put(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
        } else {
            put(static_cast<unsigned char>(0xF0 | (c >> 18)));
            put(static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F)));
            put(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
        }
        put(static_cast<unsigned char>(0x80 | (c & 0x3F)));
    }
    return n;
}

} // namespace db::fb
