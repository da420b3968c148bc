#pragma once
// The outside witness of the createdata workload: the engine's own command-line tool (sqlite3, isql-fb,
// psql) running the same script lines in the same transactions of 250, in a database of its own.
#include <QByteArray>
#include <QList>
#include <cstdint>

struct EngineContext;

// The lines of the table script and of the six data scripts, as the createdata workload reads them.
struct CreateDataScript {
    QList<QByteArray> tableLines;
    QList<QList<QByteArray>> dataScripts;
};

// Milliseconds of one run of the tool over the script, the tool started and connected included; the
// witness's database holds the test tables already (the first call makes it and builds them, untimed), so
// the drop lines run as they do for the two sides. Raises std::runtime_error when the tool fails.
uint32_t TimeCliRun(const EngineContext& engine, const CreateDataScript& script);
