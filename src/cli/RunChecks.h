#pragma once
// Whether a test of the run may start: the checks the window's test command makes too, answered by the
// run's options (--yes, --records) where the window asks.
#include <QString>

class TEngineOperations;
struct TRunArguments;
struct TTest;

struct TRunStart {
    int Status = 0;      // 0 the test may start; otherwise the run's exit code (2: filled tables without --yes)
    QString Refusal;     // why it may not, for standard error
    int RecordCount = 0; // the count its job gets
};

// Checks the test's table on the current engine of engine; database names the folder in the refusal.
TRunStart CheckRunStart(const TTest& test, TEngineOperations& engine, const TRunArguments& run,
                        const QString& database);
