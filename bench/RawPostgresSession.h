#pragma once
// What the raw PostgreSQL sides share: a libpq connection to a folder's private server, notices muted.
#include <libpq-fe.h>

namespace db {
class PgLocalServer;
}

// Connects to the running server; raises std::runtime_error with libpq's message when it cannot.
PGconn* ConnectRawPostgres(const db::PgLocalServer& server);
