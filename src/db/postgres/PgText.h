#pragma once
// Reading the text forms in which the PostgreSQL server sends values: integers and bytea. Shared by the
// driver and the benchmark's raw side. Date-times (DateStyle ISO) go both ways in the form of
// db/DateTimeText.h.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace db {

// A decimal integer with optional sign; false when the text is anything else.
bool parsePgInt(const char* s, size_t n, int64_t& out);

// Decodes bytea's hex output ("\x0a1b..."); false when the text is not in that form.
bool decodePgHex(const char* s, size_t n, QByteArray& out);

} // namespace db
