#pragma once
// The file that makes a database folder a remote connection: one libpq connection string on one line
// (key=value pairs or a postgresql:// URI). It never holds a password: libpq takes that from ~/.pgpass
// or PGPASSWORD.
#include "db/postgres/PostgresDriver.h"

#include <QString>

namespace db {

// "connection.conf"
QString pgConnectionFileName();
QString pgConnectionFilePath(const QString& folder);
bool hasPgConnectionFile(const QString& folder);

// The settings to connect with, from the folder's connection file; raises EDatabaseError when the file
// cannot be read, holds no valid string or holds a password.
PgConnectionParams readPgConnectionFile(const QString& folder);

// The same check on the text itself (source names the file in messages). A missing or unbounded
// connect_timeout becomes 10 seconds; the client encoding is always UTF-8.
PgConnectionParams parsePgConnectionString(const QString& text, const QString& source);

} // namespace db
