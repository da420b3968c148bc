/*
 * Fills an EngineContext for the DBISAM slot, which runs on SQLite: how to open an engine on a
 * folder, the SQL types for table columns, and the titles.
 */
#include "support/EngineContext.h"

#include "db/sqlite/DBISAMComponents.h"
#include "engines/DbDBISAM.h"

EngineContext SqliteContext()
{
    EngineContext c(DBISAMEngine);
    c.open = [](const QString& folder) -> std::unique_ptr<TEngineBackEnd> {
        auto engine = std::make_unique<TDBISAM>();
        // The folder is changed while the database is closed, so Open is what takes it up.
        engine->Database->Close();
        engine->Database->Directory = folder;
        engine->Database->Open();
        return engine;
    };
    c.keyColumn = QStringLiteral("INTEGER PRIMARY KEY");
    c.textType = QStringLiteral("VARCHAR(40)");
    c.dateTimeType = QStringLiteral("TIMESTAMP");
    c.title = QStringLiteral("DBISAM V2.05");
    c.realEngine = QStringLiteral("SQLite");
    // The recursion has no end condition and count(*) needs every row, so the statement gives no
    // result until something interrupts it.
    c.endlessSelect =
        QStringLiteral("SELECT count(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x "
                       "FROM c)");
    return c;
}
