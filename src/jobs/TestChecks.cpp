/*
 * Inspects a test's tables before it starts and turns the finding into the job's record count.
 */
#include "jobs/TestChecks.h"

#include "db/DatabaseError.h"
#include "engines/EngineOperations.h"
#include "jobs/TestTable.h"

TTestCheck CheckTest(const TTest& test, TEngineOperations& engine)
{
    TTestCheck check;
    if (test.Before.Start == TTestStart::FreshTables) {
        if (engine.TestTablesFilled(check.Count))
            check.State = TTestCheck::TablesFilled;
        return check;
    }
    if (!test.Before.Table)
        return check;
    try {
        check.Count = engine.TableRecordCount(QLatin1String(test.Before.Table));
    } catch (const EDatabaseError& e) {
        // The throw skips the assignment above, so Count is still 0 here.
        check.State = TTestCheck::TableMissing;
        check.Error = e.Message;
        return check;
    }
    // A test that adds records may start on an empty table, so it stays Ready.
    if (test.Before.Start == TTestStart::ReadsTable && check.Count == 0)
        check.State = TTestCheck::TableEmpty;
    return check;
}

int TestRecordCount(const TTest& test, const TTestCheck& check, int recordsToAdd)
{
    switch (test.Before.Start) {
    // With 500 asked for and 2000 already in the table, the job gets 500.
    case TTestStart::AddsRecords:
        return recordsToAdd;
    case TTestStart::ReadsTable:
        return check.Count;
    case TTestStart::FreshTables:
        break;
    }
    return 0;
}
