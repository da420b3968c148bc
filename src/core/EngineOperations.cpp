/*
 * Carries out table checks and the bench transaction on whichever engine CurrentEngine points to.
 * The engine's name picks the branch and a static_cast then reaches its connection, so name and
 * class must agree. The record count, the table check and the request-live setting accept a null
 * engine, but the three transaction calls need one set. A transaction that was started is ended by
 * either the commit or the rollback, on the same engine.
 */
#include "core/EngineOperations.h"

#include "db/DataSet.h"
#include "db/firebird/BDEComponents.h"
#include "db/postgres/AdsComponents.h"
#include "db/sqlite/DBISAMComponents.h"
#include "engines/DbADS.h"
#include "engines/DbDBISAM.h"
#include "engines/DbPdox.h"
#include "rtl/Exceptions.h"

// 0 means an empty table, but also no engine or an engine outside these three, so it does not
// prove that the table exists. An exception from the engine goes on to the caller.
int TEngineOperations::TableRecordCount(const QString& tableName)
{
    if (!CurrentEngine)
        return 0;
    const QString& name = CurrentEngine->Name;
    if (name == QLatin1String("DBISAM") || name == QLatin1String("BDE") || name == QLatin1String("ADS"))
        return CurrentEngine->TableRecordCount(tableName);
    return 0;
}

bool TEngineOperations::TableExists(const QString& tableName)
{
    if (!CurrentEngine)
        return false;
    // The lookup dataset is given a new statement here, so nothing set on it before survives the
    // check. Any Exception counts as a missing table, whatever its cause.
    TDataSet* lookup = CurrentEngine->LookupDataSet();
    try {
        lookup->SetSQLText(QStringLiteral("select * from %1").arg(tableName));
        // Whether it opens is all that counts: its rows are not read.
        lookup->OpenWithoutRows();
        // Release the statement at once so that the table can be dropped right after the check.
        lookup->UnPrepare();
        return true;
    } catch (const Exception&) {
        lookup->UnPrepare();
        return false;
    }
}

// For an engine with another name nothing is started, and the commit and rollback do nothing
// either.
void TEngineOperations::StartBenchTransaction()
{
    const QString& name = CurrentEngine->Name;
    if (name == QLatin1String("DBISAM"))
        static_cast<TDBISAM*>(CurrentEngine)->Database->StartTransaction();
    else if (name == QLatin1String("BDE")) {
        TDatabase* db = static_cast<TBDE*>(CurrentEngine)->Database;
        // The level is set before the start so that the transaction runs under it; the commit and
        // the rollback set tiReadCommitted afterwards.
        db->TransIsolation = tiDirtyRead;
        db->StartTransaction();
    }
    else if (name == QLatin1String("ADS")) {
        // Only the local server takes part in the bench transaction; on a remote one it does nothing.
        TAdsConnection* conn = static_cast<TAds*>(CurrentEngine)->Database;
        if (conn->GetConnectionType() == QLatin1String("Local"))
            conn->BeginTransaction();
    }
}

void TEngineOperations::CommitBenchTransaction()
{
    const QString& name = CurrentEngine->Name;
    if (name == QLatin1String("DBISAM"))
        static_cast<TDBISAM*>(CurrentEngine)->Database->Commit();
    else if (name == QLatin1String("BDE")) {
        TDatabase* db = static_cast<TBDE*>(CurrentEngine)->Database;
        db->Commit();
        db->TransIsolation = tiReadCommitted;
    }
    else if (name == QLatin1String("ADS")) {
        TAdsConnection* conn = static_cast<TAds*>(CurrentEngine)->Database;
        // The same test as at the start, so a commit is made only where a transaction was begun.
        if (conn->GetConnectionType() == QLatin1String("Local"))
            conn->Commit();
    }
}

// Has the same branches as the commit; an engine added to the start needs one in both.
void TEngineOperations::RollbackBenchTransaction()
{
    const QString& name = CurrentEngine->Name;
    if (name == QLatin1String("DBISAM"))
        static_cast<TDBISAM*>(CurrentEngine)->Database->Rollback();
    else if (name == QLatin1String("BDE")) {
        TDatabase* db = static_cast<TBDE*>(CurrentEngine)->Database;
        db->Rollback();
        db->TransIsolation = tiReadCommitted;
    }
    else if (name == QLatin1String("ADS")) {
        TAdsConnection* conn = static_cast<TAds*>(CurrentEngine)->Database;
        if (conn->GetConnectionType() == QLatin1String("Local"))
            conn->Rollback();
    }
}

void TEngineOperations::ApplyRequestLive(bool checked)
{
    if (CurrentEngine)
        CurrentEngine->MainDataSet()->RequestLive = checked;
}
