#include "db/DateTimeText.h"

#include <cstdio>

namespace db {

int formatDateTimeText(const QDateTime& dt, char* out)
{
    const QDate d = dt.date();
    const int ms = dt.time().msecsSinceStartOfDay();
    return std::snprintf(out, 32, "%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year(), d.month(), d.day(),
                         ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
}

} // namespace db
