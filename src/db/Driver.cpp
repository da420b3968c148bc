/*
 * Raises the error for calls on a connection already gone.
 */
#include "db/Driver.h"

#include "db/DatabaseError.h"

namespace db {

void raiseConnectionClosed() { throw EDatabaseError(QStringLiteral("The database connection is closed.")); }

} // namespace db
