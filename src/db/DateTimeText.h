#pragma once
// The one text form of date-times in the data layer: "yyyy-MM-dd hh:mm:ss.zzz", in which SQLite keeps them
// and PostgreSQL exchanges them, written and read here for every driver, the fields and the grids.
#include <QDateTime>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace db {

// Writes the date-time's local day and time; returns the length (23). out must hold at least 32 bytes.
int formatDateTimeText(const QDateTime& dt, char* out);

// Reads "yyyy-MM-dd", optionally followed by a space or 'T' and "hh:mm", ":ss", a fraction of any length
// (cut to milliseconds) and a zone offset ("+01", "-03:30"; dropped: a value is shown as it was stored or
// as the session reports it). False for anything else (BC dates, "infinity", trailing text), which the
// caller then passes on as text. Runs for every date-time of every row read: no library calls.
bool parseDateTimeText(const char* s, size_t n, int64_t& julianDay, int& msecOfDay);

// A date-time given as text (typed, or read from a column that keeps text): the ISO forms with or without
// 'T', seconds and milliseconds, or a date alone (midnight). Invalid when the text is none of these.
QDateTime dateTimeFromText(const QString& text);

// The text of the date-time bound last, kept for the next one: rows written in a run often carry the same
// stamp (all those of one millisecond), and formatting costs more than binding the rest of a row.
class DateTimeText {
public:
    // Valid until the next call.
    std::string_view of(const QDateTime& dt)
    {
        const QDate day = dt.date();
        const int64_t key = day.isValid() ? day.toJulianDay() * 86400000 + dt.time().msecsSinceStartOfDay() : -1;
        if (key != key_ || key < 0) {
            size_ = formatDateTimeText(dt, text_);
            key_ = key;
        }
        return {text_, size_t(size_)};
    }

private:
    int64_t key_ = -1;
    int size_ = 0;
    char text_[32] = {};
};

// Reads the date-times of one column row after row. Rows written together often share one, so a text equal
// to the one read before is not parsed again.
class DateTimeTextReader {
public:
    bool read(const char* s, size_t n, int64_t& julianDay, int& msecOfDay)
    {
        if (n != 0 && n == lastSize_ && std::memcmp(s, last_, n) == 0) {
            julianDay = julianDay_;
            msecOfDay = msecOfDay_;
            return true;
        }
        if (!parseDateTimeText(s, n, julianDay, msecOfDay))
            return false;
        if (n <= sizeof last_) {
            std::memcpy(last_, s, n);
            lastSize_ = n;
            julianDay_ = julianDay;
            msecOfDay_ = msecOfDay;
        }
        return true;
    }

private:
    char last_[40];
    size_t lastSize_ = 0; // none kept
    int64_t julianDay_ = 0;
    int msecOfDay_ = 0;
};

} // namespace db
