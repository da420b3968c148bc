/*
 * Turns the text the server sends into numbers and bytes, and answers false rather than raising
 * when the text has another form. The array reader hands each item to the integer reader, and the
 * tag reader hands it the last word, so all three share one range check.
 */
#include "db/postgres/PgText.h"

#include <QByteArray>
#include <cstring>

namespace db {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool parsePgInt(const char* s, size_t n, int64_t& out)
{
    size_t i = 0;
    bool negative = false;
    if (n > 0 && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        i = 1;
    }
    // Nineteen digits reach 9999999999999999999 at most, which still fits in uint64_t, so the loop
    // below cannot overflow. A lone sign or an empty text is refused here too.
    if (i == n || n - i > 19)
        return false;
    uint64_t v = 0;
    for (; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + uint64_t(s[i] - '0');
    }
    // One more is allowed below zero: -9223372036854775808 passes, 9223372036854775808 does not.
    if (v > uint64_t(INT64_MAX) + (negative ? 1 : 0))
        return false;
    out = negative ? int64_t(0 - v) : int64_t(v);
    return true;
}

bool parsePgIntArray(const char* s, size_t n, std::vector<int64_t>& out)
{
    if (n < 2 || s[0] != '{' || s[n - 1] != '}')
        return false;
    if (n == 2)
        return true;
    const char* end = s + n - 1;
    for (const char* item = s + 1;;) {
        const char* comma = static_cast<const char*>(std::memchr(item, ',', size_t(end - item)));
        const char* stop = comma ? comma : end;
        int64_t v;
        if (!parsePgInt(item, size_t(stop - item), v))
            return false;
        out.push_back(v);
        if (!comma)
            return true;
        item = comma + 1;
    }
}

int64_t pgWrittenRows(const char* tag)
{
    // Runs once per statement: compared in place, without the string functions' calls.
    const char* word;
    switch (tag[0]) {
    case 'I':
        word = "INSERT ";
        break;
    case 'U':
        word = "UPDATE ";
        break;
    case 'D':
        word = "DELETE ";
        break;
    case 'M':
        word = tag[1] == 'E' ? "MERGE " : "MOVE ";
        break;
    case 'C':
        word = "COPY ";
        break;
    default:
        return 0;
    }
    // The switch has matched the first letter already.
    size_t i = 1;
    while (word[i] && tag[i] == word[i])
        ++i;
    if (word[i])
        return 0;
    // In "INSERT 0 5" count starts at the 0 and moves to the 5 after the next space.
    const char* count = tag + i; // the last word
    const char* end = count;
    for (; *end; ++end)
        if (*end == ' ')
            count = end + 1;
    int64_t n = 0;
    return parsePgInt(count, size_t(end - count), n) && n >= 0 ? n : 0;
}

bool decodePgHex(const char* s, size_t n, QByteArray& out)
{
    if (n < 2 || s[0] != '\\' || s[1] != 'x' || n % 2 != 0)
        return false;
    // "\x0a1b" has n = 6 and gives two bytes; a bad digit leaves out partly written.
    out.resize(qsizetype((n - 2) / 2));
    for (size_t i = 2, o = 0; i < n; i += 2, ++o) {
        const int hi = hexValue(s[i]), lo = hexValue(s[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[qsizetype(o)] = char(hi << 4 | lo);
    }
    return true;
}

} // namespace db
