/*
 * Turns what CheckTest finds out about a test's table into a verdict for the run: a record count
 * to go on with, or an exit code and a sentence for standard error. An exception from the check is
 * recorded as a missing table, so one switch decides every case.
 */
#include "cli/RunChecks.h"

#include "cli/RunArguments.h"
#include "jobs/TestChecks.h"
#include "jobs/TestTable.h"
#include "rtl/Exceptions.h"

TRunStart CheckRunStart(const TTest& test, TEngineOperations& engine, const TRunArguments& run, const QString& database)
{
    const QString name = QLatin1String(test.Option), table = QLatin1String(test.Before.Table);
    TTestCheck check;
    try {
        check = CheckTest(test, engine);
    } catch (const Exception& e) {
        // Whatever keeps the table from being read, the run cannot go on.
        check.State = TTestCheck::TableMissing;
        check.Error = e.Message;
    }
    TRunStart start;
    switch (check.State) {
    case TTestCheck::Ready:
        start.RecordCount = TestRecordCount(test, check, run.Records);
        break;
    // With --yes the test may start, and RecordCount keeps its 0.
    case TTestCheck::TablesFilled:
        if (run.Yes)
            break;
        // 2 is the code of bad arguments, as an option is lacking; the table states below give 1.
        start.Status = 2;
        start.Refusal = QStringLiteral("test tables have already been created in %1; give --yes to delete them and "
                                       "create new ones")
                            .arg(database);
        break;
    case TTestCheck::TableMissing:
        start.Status = 1;
        start.Refusal =
            QStringLiteral("%1: %2 does not exist; run createdata first (%3)").arg(name, table, check.Error);
        break;
    case TTestCheck::TableEmpty:
        start.Status = 1;
        start.Refusal = QStringLiteral("%1: %2 does not have any records; run createdata first").arg(name, table);
        break;
    }
    return start;
}
