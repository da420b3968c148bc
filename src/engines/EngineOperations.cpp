#include "engines/EngineOperations.h"

#include "db/DataSet.h"
#include "db/Database.h"
#include "engines/EngineBackEnd.h"
#include "rtl/Exceptions.h"

int TEngineOperations::TableRecordCount(const QString& tableName)
{
    return CurrentEngine ? CurrentEngine->TableRecordCount(tableName) : 0;
}

bool TEngineOperations::TestTablesFilled(int& lastCount)
{
    try {
        lastCount = TableRecordCount(QStringLiteral("ATable"));
        for (int i = 1; i <= 6; ++i)
            lastCount = TableRecordCount(QStringLiteral("Table%1").arg(i));
        return lastCount > 0;
    } catch (const Exception&) {
        return false;
    }
}

bool TEngineOperations::TableExists(const QString& tableName)
{
    if (!CurrentEngine)
        return false;
    TDataSet* lookup = CurrentEngine->LookupDataSet();
    try {
        // Whether it opens is all that counts. The condition that holds for no row keeps the engine from
        // producing any: a server would otherwise send the whole table, to be read off the wire and dropped.
        lookup->SetSQLText(QStringLiteral("select * from %1 where 1 = 0").arg(tableName));
        lookup->OpenWithoutRows();
        // Release the statement at once so that the table can be dropped right after the check.
        lookup->UnPrepare();
        return true;
    } catch (const Exception&) {
        lookup->UnPrepare();
        return false;
    }
}

void TEngineOperations::StartBenchTransaction() { CurrentEngine->StartBenchTransaction(); }

void TEngineOperations::CommitBenchTransaction() { CurrentEngine->CommitBenchTransaction(); }

void TEngineOperations::RollbackBenchTransaction() { CurrentEngine->RollbackBenchTransaction(); }

void TEngineOperations::ApplyRequestLive(bool checked)
{
    if (CurrentEngine)
        CurrentEngine->MainDataSet()->RequestLive = checked;
}

void TEngineOperations::Interrupt()
{
    if (CurrentEngine)
        if (TCustomDatabase* db = CurrentEngine->DatabaseComponent())
            db->Interrupt();
}

void TEngineOperations::ClearInterrupt()
{
    if (CurrentEngine)
        if (TCustomDatabase* db = CurrentEngine->DatabaseComponent())
            db->ClearInterrupt();
}
