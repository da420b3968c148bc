/*
 * Maps session names to databases for the whole process under one mutex, and raises a counter on
 * every change so that a caller can tell whether a database it found earlier still stands. The map
 * holds plain pointers and owns nothing, so a database must be unregistered before it is
 * destroyed.
 */
#include "db/Session.h"

#include "db/Database.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace {

struct Registry {
    std::mutex lock;
    std::map<QString, std::vector<TCustomDatabase*>> databases; // by session name
};

std::atomic<uint64_t> generation{0};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

TSessionBase::~TSessionBase() = default;

void TSessionBase::SetSessionName(const QString& name) { sessionName_ = name; }

TCustomDatabase* TSessionBase::FindDatabase(const QString& sessionName, const QString& databaseName)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.databases.find(sessionName);
    if (it == r.databases.end())
        return nullptr;
    // The session name has to match exactly, the database name in any letter case; of several
    // matches the one registered first wins.
    for (TCustomDatabase* db : it->second)
        if (db->DatabaseName.compare(databaseName, Qt::CaseInsensitive) == 0)
            return db;
    return nullptr;
}

void TSessionBase::RegisterDatabase(const QString& sessionName, TCustomDatabase* db)
{
    // Keeps a database under one session at most. It comes before the guard because it locks the
    // same mutex, which is not recursive.
    UnregisterDatabase(db);
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.databases[sessionName].push_back(db);
    generation.fetch_add(1, std::memory_order_release);
}

void TSessionBase::UnregisterDatabase(TCustomDatabase* db)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (auto it = r.databases.begin(); it != r.databases.end();) {
        auto& v = it->second;
        v.erase(std::remove(v.begin(), v.end(), db), v.end());
        // Goes on from what erase() returns, since the erased iterator can no longer be stepped.
        it = v.empty() ? r.databases.erase(it) : std::next(it);
    }
    generation.fetch_add(1, std::memory_order_release);
}

uint64_t TSessionBase::RegistryGeneration() { return generation.load(std::memory_order_acquire); }
