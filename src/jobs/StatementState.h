#pragma once
// What the statement operations leave behind: the loaded statement, its preparation, the times and the count
// of its last run, and the status texts that show them. The window keeps one for the SQL Center and every
// job; a job run without the window keeps its own.
#include <QString>

#include <chrono>

struct TStatementState {
    bool SQLPrepared = false;
    bool SQLRunnable = false;
    int PrepareTime = 0; // ms of the preparation of the statement prepared; 0 when none is
    int ExecTime = 0;    // ms of the last open or execution
    // The same two times from the microsecond clock, read beside the millisecond one: what run records keep.
    std::chrono::microseconds PrepareMicros{0};
    std::chrono::microseconds ExecMicros{0};
    int RecordCount = 0; // records of the last opened result, or rows affected by the last execution
    int PStart = 0;      // the range parameters of the last fill
    int PStop = 0;
    int InfoWidth1 = 0;
    int InfoWidth2 = 0;
    QString InfoText1;
    QString InfoText2;
    QString QueryStateText;
    QString StatementText;
    QString StatementKind;
    QString RunNote; // what the status bar adds after a run of the SQL Center (empty: nothing)
};
