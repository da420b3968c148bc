/*
 * Forwards each version question to the static libraryVersion() of that engine's connection class,
 * so callers need none of the driver headers.
 */
#include "db/EngineLibraries.h"

#include "db/firebird/FirebirdDriver.h"
#include "db/postgres/PostgresDriver.h"
#include "db/sqlite/SqliteDriver.h"

namespace db {

QString sqliteLibraryVersion() { return SqliteConnection::libraryVersion(); }
QString firebirdClientVersion() { return FirebirdConnection::libraryVersion(); }
QString libpqVersion() { return PostgresConnection::libraryVersion(); }

} // namespace db
