#pragma once
// What the raw PostgreSQL sides share: a libpq connection to a folder's private server, notices muted.
#include "db/postgres/PgHandles.h"

#include <libpq-fe.h>

namespace db {
class PgLocalServer;
}

// Connects to the running server; raises std::runtime_error with libpq's message when it cannot.
db::pg::ConnectionHandle ConnectRawPostgres(const db::PgLocalServer& server);
