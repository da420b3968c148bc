#pragma once
// Steps every timed test job takes the same way: the header of its log block, the stamped closing line,
// the guarded body with its failure report, and the closing step that clears the statement.
#include <QString>
#include <cstdint>
#include <functional>

class TJob;

// Hands "[ <name> ]" to the log, after an empty line when the log already holds text, and then the
// test's database line.
void AddTestHeader(TJob& job, const QString& testName);

// "  Database: <database> (<connection kind>)": the database the test works on and how it is reached, in
// the words of the run's record ("embedded", "local server", "remote server"). Read from the connected
// engine, outside every timed span.
QString DatabaseLine(TJob& job);

// "<date> <time>: <text>", stamped now in the job's time format.
QString Stamped(const QString& text);

// "<date> <time>: Execution time <seconds> sec - <n> records processed."
QString ExecutionTimeLine(uint32_t execTimeMs, int records);

// Runs the body. When it raises, undo runs first (its own errors are swallowed: the error reported is the
// one that stopped the body; after a stop the engine is settled first), then logLine becomes the stamped
// interruption line (or stop line) and the error is reported. Nothing escapes, whatever the body raises.
void RunGuarded(TJob& job, QString& logLine, const std::function<void()>& body, const std::function<void()>& undo = {});

// Clears the loaded statement (closing and unpreparing it); an error here is reported like any other.
void ClearStatement(TJob& job);
