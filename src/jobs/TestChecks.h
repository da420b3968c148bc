#pragma once
// The checks a test makes before it starts, the same for the window's command and the run command; each
// answers what it finds in its own way (a question or a box in the window, an option or a refusal on the
// command line).
#include <QString>

class TEngineOperations;
struct TTest;

struct TTestCheck {
    enum TState {
        Ready,        // the test can start
        TablesFilled, // FreshTables: the test tables hold records, which the test would drop
        TableMissing, // its table cannot be read (Error says why)
        TableEmpty,   // ReadsTable: its table holds no records
    };
    TState State = Ready;
    // The records of the test's table (for FreshTables: of the last test table counted); 0 without a table.
    int Count = 0;
    QString Error; // TableMissing: the engine's message
};

// Checks the test's table on the current engine. An error other than the engine's is raised.
TTestCheck CheckTest(const TTest& test, TEngineOperations& engine);

// The record count the test's job gets once its checks passed: for a test that adds records, the count asked
// for (recordsToAdd); for one that works on its table, the table's count; none for the others.
int TestRecordCount(const TTest& test, const TTestCheck& check, int recordsToAdd);
