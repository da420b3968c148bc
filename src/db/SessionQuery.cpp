/*
 * Finds the database a query runs on and keeps it until the registry or one of the names changes.
 */
#include "db/SessionQuery.h"

#include "db/Database.h"
#include "db/DatabaseError.h"
#include "db/Session.h"

namespace {

// Equal text in another buffer counts as different, which costs only a new search.
bool same(const QString& a, const QString& b) { return a.constData() == b.constData() && a.size() == b.size(); }

} // namespace

TCustomDatabase& TSessionQuery::Database()
{
    // Read before the search: a change that comes in between leaves the older number stored, so
    // the next call searches again.
    const uint64_t generation = TSessionBase::RegistryGeneration();
    // The generation is compared before found_ is followed, as an unregistered database may be
    // gone.
    if (found_ && generation == foundGeneration_ && same(SessionName, foundSession_)
        && same(DatabaseName, foundDatabase_) && same(found_->DatabaseName, foundName_))
        return *found_;
    found_ = nullptr;
    if (TCustomDatabase* db = TSessionBase::FindDatabase(SessionName, DatabaseName)) {
        found_ = db;
        foundGeneration_ = generation;
        foundSession_ = SessionName;
        foundDatabase_ = DatabaseName;
        foundName_ = db->DatabaseName;
        return *db;
    }
    throw EDatabaseError(
        QStringLiteral("%1: Database '%2' not found in session '%3'").arg(Name, DatabaseName, SessionName));
}
