#pragma once
// Owners of the libpq handles: a result is cleared and a connection finished when its owner goes.
// Declared without the library's header, so that the driver's own header does not carry it.
#include <memory>

struct pg_conn;
struct pg_result;
struct pg_cancel;

namespace db::pg {

struct ClearResult {
    void operator()(pg_result* res) const;
};
struct FinishConnection {
    void operator()(pg_conn* conn) const;
};

struct FreeCancel {
    void operator()(pg_cancel* cancel) const;
};

using ResultHandle = std::unique_ptr<pg_result, ClearResult>;
using ConnectionHandle = std::unique_ptr<pg_conn, FinishConnection>;
using CancelHandle = std::unique_ptr<pg_cancel, FreeCancel>;

} // namespace db::pg
