#pragma once
// The text form "yyyy-MM-dd hh:mm:ss.zzz" in which SQLite keeps date-times and PostgreSQL reads them.
#include <QDateTime>
#include <cstdint>
#include <string_view>

namespace db {

// Writes the date-time's local day and time; returns the length (23). out must hold at least 32 bytes.
int formatDateTimeText(const QDateTime& dt, char* out);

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

} // namespace db
