#pragma once
#include "rtl/Exceptions.h"

// What an engine error means for work that may try again: most end the work; a conflict with another
// connection's concurrent work (SQLite's busy database, Firebird's update conflict or deadlock,
// PostgreSQL's serialization failure or deadlock) leaves nothing behind once the transaction is rolled
// back, and the same transaction may then run again.
enum class TDbErrorKind { Other, Conflict };

// Every engine error surfaces as this one type, carrying the engine's own message.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
    EDatabaseError(QString message, TDbErrorKind kind) : Exception(std::move(message)), Kind(kind) {}

    TDbErrorKind Kind = TDbErrorKind::Other;
};
