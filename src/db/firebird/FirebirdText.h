#pragma once
// Text as the engine takes and gives it: UTF-8 in the character sets it knows by number.
#include <QString>
#include <cstddef>

namespace db::fb {

constexpr unsigned kUtf8 = 4; // character set ids of the engine
constexpr unsigned kOctets = 1;

// Writes text as UTF-8 into out while it fits in capacity; returns the bytes the whole text needs.
size_t encodeUtf8(const QString& s, char* out, size_t capacity);

} // namespace db::fb
