#include "support/EngineContext.h"

#include "db/sqlite/DBISAMComponents.h"
#include "engines/DbDBISAM.h"

EngineContext SqliteContext()
{
    EngineContext c;
    c.id = "sqlite";
    c.backEndName = QStringLiteral("DBISAM");
    c.open = [](const QString& folder) -> std::unique_ptr<TEngineBackEnd> {
        auto engine = std::make_unique<TDBISAM>();
        engine->Database->Close();
        engine->Database->Directory = folder;
        engine->Database->Open();
        return engine;
    };
    c.keyColumn = QStringLiteral("INTEGER PRIMARY KEY");
    c.textType = QStringLiteral("VARCHAR(40)");
    c.dateTimeType = QStringLiteral("TIMESTAMP");
    return c;
}
