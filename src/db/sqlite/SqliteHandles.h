#pragma once
// Owners of the sqlite3 handles: a database is closed and a statement finalized when its owner goes.
// Declared without the engine's header, so that the driver's own header does not carry it.
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace db::sqlite {

struct CloseDatabase {
    void operator()(sqlite3* db) const;
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* st) const;
};

using DatabaseHandle = std::unique_ptr<sqlite3, CloseDatabase>;
using StatementHandle = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

} // namespace db::sqlite
