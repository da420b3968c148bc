#pragma once
// The engine libraries the program runs on, as their drivers report them (for the About box).
#include <QString>

namespace db {

QString sqliteLibraryVersion();  // e.g. "3.40.1"
QString firebirdClientVersion(); // e.g. "Firebird 3.0.11.33637"
QString libpqVersion();          // e.g. "15.10"

} // namespace db
