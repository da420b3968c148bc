/*
 * Keeps a constant table of the engine slots and finds a row of it by text. Both lookups walk the
 * list from EngineDescriptors() in order and return a pointer to a descriptor with static storage,
 * so a caller never frees it but must test for nullptr. Nothing is connected or built here until a
 * descriptor's Create is called.
 */
#include "engines/EngineDescriptor.h"

#include "db/EngineLibraries.h"
#include "engines/DbADS.h"
#include "engines/DbDBISAM.h"
#include "engines/DbPdox.h"

namespace {

std::unique_ptr<TEngineBackEnd> newDBISAM() { return std::make_unique<TDBISAM>(nullptr); }
std::unique_ptr<TEngineBackEnd> newBDE() { return std::make_unique<TBDE>(nullptr); }
std::unique_ptr<TEngineBackEnd> newAds() { return std::make_unique<TAds>(nullptr); }

} // namespace

// Slot, key, folder, the run command's two names, the library version, the back-end.
constexpr TEngineDescriptor DBISAMEngine{
    "DBISAM V2", "DBISAM", "DBISAM", "dbisam", "sqlite", db::sqliteLibraryVersion, newDBISAM,
};
constexpr TEngineDescriptor BDEEngine{
    "BDE/Paradox", "BDE", "Paradox", "bde", "firebird", db::firebirdClientVersion, newBDE,
};
constexpr TEngineDescriptor AdvantageEngine{
    "Advantage 5.7", "ADS", "Advantage", "advantage", "postgres", db::libpqVersion, newAds,
};

const std::vector<const TEngineDescriptor*>& EngineDescriptors()
{
    static const std::vector<const TEngineDescriptor*> engines = {&DBISAMEngine, &BDEEngine, &AdvantageEngine};
    return engines;
}

const TEngineDescriptor* EngineOfSlot(const QString& entryText)
{
    // The comparison after the trim is exact: " DBISAM V2" is found, "dbisam v2" is not.
    const QString entry = entryText.trimmed();
    for (const TEngineDescriptor* engine : EngineDescriptors())
        if (entry == QLatin1String(engine->Slot))
            return engine;
    return nullptr;
}

const TEngineDescriptor* EngineNamed(const QString& name)
{
    // Nothing is trimmed here: "SQLite" and "DBISAM" both give DBISAMEngine, " sqlite" gives
    // nullptr.
    for (const TEngineDescriptor* engine : EngineDescriptors())
        if (name.compare(QLatin1String(engine->SlotAlias), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String(engine->Id), Qt::CaseInsensitive) == 0)
            return engine;
    return nullptr;
}
