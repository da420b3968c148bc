#include "db/postgres/PgText.h"

#include <QByteArray>
#include <cstring>

namespace db {

namespace {

bool digits(const char* s, size_t count, int& out)
{
    out = 0;
    for (size_t i = 0; i < count; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

// Day number of the Julian calendar, as QDate counts it, of a proleptic Gregorian date; -1 when the date
// does not exist. Worked out here because it runs for every date-time of every row read.
int64_t dayNumber(int y, int m, int d)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || m < 1 || m > 12 || d < 1)
        return -1;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > days[m - 1] + (m == 2 && leap ? 1 : 0))
        return -1;
    const int a = (14 - m) / 12;
    const int64_t yy = int64_t(y) + 4800 - a;
    const int mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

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
    if (i == n || n - i > 19)
        return false;
    uint64_t v = 0;
    for (; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + uint64_t(s[i] - '0');
    }
    if (v > uint64_t(INT64_MAX) + (negative ? 1 : 0))
        return false;
    out = negative ? int64_t(0 - v) : int64_t(v);
    return true;
}

bool parsePgDateTime(const char* s, size_t n, int64_t& julianDay, int& msecOfDay)
{
    int y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
    if (n < 10 || s[4] != '-' || s[7] != '-' || !digits(s, 4, y) || !digits(s + 5, 2, mo) || !digits(s + 8, 2, d))
        return false;
    size_t at = 10;
    if (n > 10) {
        if (n < 19 || s[10] != ' ' || s[13] != ':' || s[16] != ':' || !digits(s + 11, 2, h)
            || !digits(s + 14, 2, mi) || !digits(s + 17, 2, sec))
            return false;
        at = 19;
        if (at < n && s[at] == '.') {
            ++at;
            int scale = 100;
            while (at < n && s[at] >= '0' && s[at] <= '9') {
                ms += (s[at] - '0') * scale;
                scale /= 10;
                ++at;
            }
        }
        if (at < n && (s[at] == '+' || s[at] == '-')) // zone offset: +01, +05:30, -03:30:15
            for (++at; at < n && ((s[at] >= '0' && s[at] <= '9') || s[at] == ':');)
                ++at;
    }
    if (at != n)
        return false;
    const int64_t day = dayNumber(y, mo, d);
    if (day < 0 || h > 23 || mi > 59 || sec > 59)
        return false;
    julianDay = day;
    msecOfDay = ((h * 60 + mi) * 60 + sec) * 1000 + ms;
    return true;
}

bool PgDateTimeReader::read(const char* s, size_t n, int64_t& julianDay, int& msecOfDay)
{
    if (n != 0 && n == lastSize_ && std::memcmp(s, last_, n) == 0) {
        julianDay = julianDay_;
        msecOfDay = msecOfDay_;
        return true;
    }
    if (!parsePgDateTime(s, n, julianDay, msecOfDay))
        return false;
    if (n <= sizeof last_) {
        std::memcpy(last_, s, n);
        lastSize_ = n;
        julianDay_ = julianDay;
        msecOfDay_ = msecOfDay;
    }
    return true;
}

bool decodePgHex(const char* s, size_t n, QByteArray& out)
{
    if (n < 2 || s[0] != '\\' || s[1] != 'x' || n % 2 != 0)
        return false;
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
