#include "db/SessionQuery.h"

#include "db/DatabaseError.h"
#include "db/Session.h"

TCustomDatabase& TSessionQuery::Database()
{
    if (TCustomDatabase* db = TSessionBase::FindDatabase(SessionName, DatabaseName))
        return *db;
    throw EDatabaseError(
        QStringLiteral("%1: Database '%2' not found in session '%3'").arg(Name, DatabaseName, SessionName));
}
