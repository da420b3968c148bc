/*
 * Converts date-times to text and back. parseDateTimeText checks separators at fixed positions,
 * reads numbers through digits and takes the day from dayNumber, which also rejects dates that do
 * not exist. dateTimeFromText goes through Qt's parsers instead and accepts several forms.
 */
#include "db/DateTimeText.h"

#include <cstdio>

namespace db {

namespace {

// The caller must have checked that count characters are there; out may hold a partial number
// after a failure.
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
    // Counts the year from March, so the leap day falls at its end. For 2000-01-01, a is 1, yy
    // 6799 and mm 10, which gives 2451545.
    const int a = (14 - m) / 12;
    const int64_t yy = int64_t(y) + 4800 - a;
    const int mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

} // namespace

int formatDateTimeText(const QDateTime& dt, char* out)
{
    const QDate d = dt.date();
    const int ms = dt.time().msecsSinceStartOfDay();
    // For example, 3723004 ms is written as 01:02:03.004.
    return std::snprintf(out, 32, "%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year(), d.month(), d.day(), ms / 3600000,
                         ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
}

bool parseDateTimeText(const char* s, size_t n, int64_t& julianDay, int& msecOfDay)
{
    int y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
    // The length test comes first, as the fixed positions read after it need ten characters.
    if (n < 10 || s[4] != '-' || s[7] != '-' || !digits(s, 4, y) || !digits(s + 5, 2, mo) || !digits(s + 8, 2, d))
        return false;
    size_t at = 10;
    if (n > 10) {
        if (n < 16 || (s[10] != ' ' && s[10] != 'T') || s[13] != ':' || !digits(s + 11, 2, h) || !digits(s + 14, 2, mi))
            return false;
        at = 16;
        if (at < n && s[at] == ':') {
            if (n < 19 || !digits(s + 17, 2, sec))
                return false;
            at = 19;
            if (at < n && s[at] == '.') {
                ++at;
                // ".25" adds 200 and 50; after three digits scale is 0, so further ones are
                // consumed but add nothing.
                int scale = 100;
                while (at < n && s[at] >= '0' && s[at] <= '9') {
                    ms += (s[at] - '0') * scale;
                    scale /= 10;
                    ++at;
                }
            }
        }
        if (at < n && (s[at] == '+' || s[at] == '-')) // zone offset: +01, +05:30, -03:30:15
            for (++at; at < n && ((s[at] >= '0' && s[at] <= '9') || s[at] == ':');)
                ++at;
    }
    if (at != n)
        return false;
    // The outputs are written only after these checks, so a failed parse leaves them untouched.
    const int64_t day = dayNumber(y, mo, d);
    if (day < 0 || h > 23 || mi > 59 || sec > 59)
        return false;
    julianDay = day;
    msecOfDay = ((h * 60 + mi) * 60 + sec) * 1000 + ms;
    return true;
}

QDateTime dateTimeFromText(const QString& text)
{
    const QString s = text.trimmed();
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    // Each format is tried only while none before it has matched.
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

} // namespace db
