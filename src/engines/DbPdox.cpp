/*
 * Runs the back-end on embedded Firebird: it connects a folder, reports the engine's version and
 * settings, and wraps bench batches in a transaction. The folder reaches the database as a Path
 * parameter. Starting a bench transaction switches the database to dirty reads, and both commit
 * and rollback set it back to read committed, so each start needs one of them after it.
 */
#include "engines/DbPdox.h"

#include "db/firebird/FirebirdDriver.h"
#include "engines/EngineDescriptor.h"

TBDE::TBDE(TComponent* owner)
    : TSessionBackEnd(QLatin1String(BDEEngine.Key),
                      {QStringLiteral("BDESession"), QStringLiteral("BDEDatabase"), QStringLiteral("Paradox"),
                       QStringLiteral("Query"), QStringLiteral("BDELookupQuery")},
                      UniqueSessionName())
{
    (void)owner; // the window destroys the back-end itself
    Session->SQLHourGlass = false;
    Database->DriverName = QStringLiteral("STANDARD");
    Database->KeepConnection = true;
    Database->LoginPrompt = false;
    EngineName = QLatin1String(BDEEngine.Folder);
    // Left empty because Title does not use it; EngineSettings reads the real version from the
    // connected engine.
    EngineVersion.clear();
}

QString TBDE::UniqueSessionName() { return MakeUniqueSessionName(QStringLiteral("BDESession")); }

TEngineSettings TBDE::EngineSettings()
{
    Database->Open();
    TEngineSettings s;
    s.slot = Name;
    s.engine = QStringLiteral("Firebird");
    const db::FirebirdConnection::DatabaseInfo info =
        static_cast<db::FirebirdConnection&>(Database->Connection()).databaseInfo();
    // The engine tells its version without a query; one that does not is asked.
    s.version =
        !info.version.isEmpty()
            ? info.version
            : QueryValue(QStringLiteral("SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') FROM rdb$database"));
    s.connection = EmbeddedConnection();
    s.folder = Database->Path();
    s.database = QStringLiteral("%1/%2").arg(s.folder, db::FirebirdConnection::fileName());
    s.settings.emplace_back(QStringLiteral("page_size"), QString::number(info.pageSize));
    s.settings.emplace_back(QStringLiteral("forced_writes"),
                            info.forcedWrites ? QStringLiteral("on") : QStringLiteral("off"));
    s.settings.emplace_back(QStringLiteral("cache_buffers"), QString::number(info.pageBuffers));
    return s;
}

void TBDE::ConnectFolder(const QString& folder)
{
    Database->Close();
    // The parameters are replaced while the database is closed, so the open below works from the
    // new path.
    Database->Params.Clear();
    Database->Params.SetText(QStringLiteral("Path=%1").arg(folder));
    Database->Open();
}

QString TBDE::Title() const { return QStringLiteral("BDE/Paradox"); }

// The records of a batch are written with dirty reads, as the engine's own bench transaction does.
void TBDE::StartBenchTransaction()
{
    Database->TransIsolation = tiDirtyRead;
    Database->StartTransaction();
}

void TBDE::CommitBenchTransaction()
{
    Database->Commit();
    // Set back only after the transaction has ended, so the batch keeps its dirty reads to the end
    // and later transactions start with read committed.
    Database->TransIsolation = tiReadCommitted;
}

void TBDE::RollbackBenchTransaction()
{
    Database->Rollback();
    Database->TransIsolation = tiReadCommitted;
}
