#pragma once
// Reading the text forms in which the PostgreSQL server sends values (DateStyle ISO): integers, date-times
// and bytea. Shared by the driver and the benchmark's raw side; date-times go to the server as
// db::formatDateTimeText writes them.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace db {

// A decimal integer with optional sign; false when the text is anything else.
bool parsePgInt(const char* s, size_t n, int64_t& out);

// "yyyy-MM-dd", "yyyy-MM-dd hh:mm:ss" with optional fraction and zone offset (the offset is dropped: a
// value is shown as the session reports it). Fractions finer than a millisecond are cut. False for
// anything else (BC dates, infinity), which the caller then passes on as text.
bool parsePgDateTime(const char* s, size_t n, int64_t& julianDay, int& msecOfDay);

// Reads the date-times of one column row after row. Rows written together often share one, so a text equal
// to the one read before is not parsed again.
class PgDateTimeReader {
public:
    bool read(const char* s, size_t n, int64_t& julianDay, int& msecOfDay);

private:
    char last_[40];
    size_t lastSize_ = 0; // none kept
    int64_t julianDay_ = 0;
    int msecOfDay_ = 0;
};

// Decodes bytea's hex output ("\x0a1b..."); false when the text is not in that form.
bool decodePgHex(const char* s, size_t n, QByteArray& out);

} // namespace db
