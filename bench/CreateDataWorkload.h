#pragma once
// Create Test Data as a benchmark workload, "createdata": the layer side runs the job through the real
// window (offscreen, its question answered by a script); the raw side runs the same script lines in the same
// batches on the engine's C API (RawScript.h). Both work on the engine's test database folder, where every
// run drops the test tables it finds and builds them anew.
#include <QString>
#include <cstdint>

struct EngineContext;

bool IsCreateDataWorkload(const QString& workload);

// One run: milliseconds from the start of the job to the end of its body, or over the same work raw.
uint32_t TimeCreateDataRun(const EngineContext& engine, bool layer);

// The same work by the engine's command-line tool, in a database of its own (CliWitness.h).
uint32_t TimeCreateDataCliRun(const EngineContext& engine);

// The program's scripts folder beside the executable; raises std::runtime_error when it is missing.
QString BenchScriptsFolder();

// Builds the test tables in the engine's test database folder by the raw side, once per process.
void EnsureTestTables(const EngineContext& engine);

// The records data script n (1 to 6) puts into its table.
int TestTableRecords(int table);
