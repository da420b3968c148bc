/*
 * Runs the traversal as a query without parameters and turns an engine's id into its raw side,
 * nullptr for an unknown id.
 */
#include "RawEngine.h"

int64_t RawEngine::traverse(int passes, bool generic) { return query(kTraversalSql, {}, passes, generic); }

std::unique_ptr<RawEngine> OpenRawEngine(const std::string& id, const QString& folder)
{
    if (id == "sqlite")
        return OpenRawSqlite(folder);
    if (id == "firebird")
        return OpenRawFirebird(folder);
    if (id == "postgres")
        return OpenRawPostgres(folder);
    return nullptr;
}
