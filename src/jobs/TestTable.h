#pragma once
// The benchmark tests, each described once: its job number, its name on the run command, its title, its
// body, what it checks before it starts, what the status bar shows when it ends, its description and its
// command in the window. The window's commands, buttons, picker and completion, and the run command, all
// read this table; nothing else lists the tests.
#include "jobs/QueryJob.h"

#include <QString>
#include <vector>

class TJob;
struct TTest;

// A test's body: runs on the worker against the job's host; the test it runs for gives its title.
using TTestBody = void (*)(TJob& job, const TTest& test);

// What a test needs before it can start, which the window's command and the run command both check.
enum class TTestStart {
    // Makes the test tables: filled ones are dropped only when the user agrees (the window asks, the run
    // command needs --yes).
    FreshTables,
    // Adds records to its table, which must exist: the window asks how many (with the table's count), the run
    // command takes --records.
    AddsRecords,
    // Works on the records of its table, which must exist and hold some; their count goes to the job. A test
    // without a table checks nothing.
    ReadsTable,
};

// How the window ends a test that ran without an error. The status bar says "<title> completed." in each case.
enum class TTestEnd {
    NoFigures,   // and shows no figures
    Figures,     // beside the time (under its label, in a panel of its width) and the records
    SavesTheLog, // and the Test Log page, whose new log the test wrote, is offered for saving
};

// What a test asks for, besides a record count, before it starts.
enum class TTestAsks {
    Nothing,
    // Its clients: the window asks for their counts, the duration, the warm-up and the workload in a dialog
    // (and keeps the answers for the next time), the run command takes --clients, --duration, --warmup and
    // --workload. Both check the values alike.
    ClientsRun,
};

struct TTestBefore {
    TTestStart Start;
    const char* Table;     // the table checked: "ATable", "Table1"; nullptr for none
    const char* CountVerb; // AddsRecords: what the record-count question asks to do ("append", "INSERT")
    bool RequestLive;      // the test runs on a live result: the window turns RequestLive on, the run command
                           // sets it to this
    TTestAsks Asks;
};

struct TTestAfter {
    TTestEnd End;
    const char* TimeLabel; // Figures: "Execution time", "Avg. execution time"
    int TimeWidth;         // Figures: the width of the time's panel
};

// The window's command of the test: the action (menu item) and the Test Center's button, whose caption is
// the test's title.
struct TTestCommand {
    const char* Action;  // object name: "ac_TestsUpdateTest"
    const char* Caption; // with its access key: "SQL &Update Test"
    const char* Hint;    // "Run Update Test"
    const char* Button;  // object name: "UpdateBtn"
};

struct TTest {
    TQueryJob Id;       // the job number
    const char* Option; // its name after run --test: "update"
    const char* Title;  // "SQL Update Test": log header, run record, status texts, button, picker item
    TTestBody Body;
    TTestBefore Before;
    // It empties its table, which the others need filled: the run command runs it after them.
    bool RunsLast;
    TTestAfter After;
    const char* Description; // its description file in the Docs folder, which the Test Center's picker shows
    TTestCommand Command;
};

// Every test, in the order of the Tests menu and the Test Center's buttons.
const std::vector<TTest>& Tests();
// The test of the job number, or of the run command's name (in any letter case); nullptr when there is none.
const TTest* FindTest(TQueryJob id);
const TTest* FindTest(const QString& option);
