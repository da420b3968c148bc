#pragma once
// Reading the text forms in which the PostgreSQL server sends values (integers and bytea) and its command
// tags. Shared by the
// driver and the benchmark's raw side. Date-times (DateStyle ISO) go both ways in the form of
// db/DateTimeText.h.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace db {

// A decimal integer with optional sign; false when the text is anything else.
bool parsePgInt(const char* s, size_t n, int64_t& out);

// A one-dimensional integer array in its text form ("{1,-2,3}", "{}"), appended to out; false, with part of
// it appended, when the text is anything else.
bool parsePgIntArray(const char* s, size_t n, std::vector<int64_t>& out);

// The rows a command's tag counts as written ("INSERT 0 5", "UPDATE 3", "DELETE 0", "MERGE 2", "COPY 10",
// "MOVE 4"): the number after its last space. 0 for a tag that counts none ("CREATE TABLE") and for the reads
// (SELECT, FETCH), which write no rows.
int64_t pgWrittenRows(const char* tag);

// Decodes bytea's hex output ("\x0a1b..."); false when the text is not in that form.
bool decodePgHex(const char* s, size_t n, QByteArray& out);

} // namespace db
