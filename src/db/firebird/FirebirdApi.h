#pragma once
// Access to the Firebird client library with its embedded engine: the process-wide environment it needs
// (a private lock folder per user), the master interface, the engine's error text and its date-time form.
#include "db/DatabaseError.h"

#include <QString>
#include <cstdint>
#include <cstring>
#include <firebird/Interface.h>

namespace db::fb {

// The master interface. The first call prepares the environment: when FIREBIRD_LOCK is not set, the lock
// files go to a folder private to the user, so that the engine runs for root and ordinary users alike.
// Raises EDatabaseError when that folder cannot be made private.
Firebird::IMaster* master();

// The lock folder chosen for this process (empty before the first call of master()).
QString lockFolder();

// The attachment parameters of the embedded engine only: a plain file path, no server, no password check;
// a new database gets dialect 3 and UTF8. The caller disposes of the builder.
Firebird::IXpbBuilder* embeddedDpb(Firebird::CheckStatusWrapper& status, bool newDatabase);

// The whole status vector as one text, its lines joined by line feeds.
QString statusText(Firebird::IStatus* status);
bool failed(Firebird::CheckStatusWrapper& status);
// Raises EDatabaseError with the status vector's text.
[[noreturn]] void raise(Firebird::IStatus* status);
// The error the status holds, with its kind (update conflicts, deadlocks and lock conflicts are conflicts).
EDatabaseError error(Firebird::IStatus* status);

// Firebird counts dates from 17 November 1858 (the Julian day 2400001) and times in 1/10000 s.
constexpr int64_t kDateBase = 2400001;
inline void toTimestamp(int64_t julianDay, int msecOfDay, ISC_TIMESTAMP& out)
{
    out.timestamp_date = ISC_DATE(julianDay - kDateBase);
    out.timestamp_time = ISC_TIME(uint32_t(msecOfDay) * 10u);
}

// Values in the engine's messages, which keep no alignment promise.
template <typename T>
T load(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T>
void store(unsigned char* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

} // namespace db::fb
