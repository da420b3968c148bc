#pragma once
// The test jobs as benchmark workloads: the layer side runs the job body through the real window
// (offscreen, its questions answered by a script), the raw side does the same work on the engine's C API.
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

struct EngineContext;
class TEngineBackEnd;

// The engine's back-end on the folder as the window opens it: the tables in it stay (the PostgreSQL suites'
// own opening empties the schema, which would take a read workload's kept table from under its later runs).
// PostgreSQL's is always the suites' server folder, where its raw side works too.
std::unique_ptr<TEngineBackEnd> OpenBackEndKeepingTables(const EngineContext& e, const QString& folder);

// "job-append", "job-insert", "job-update", "job-delete", "job-traversal", "job-exttraversal", and
// "runsql" (Run SQL of "select * from ATable" through the window's worker, against opening the statement on
// the engine's dataset directly) and "querytest" (the Query Performance Test, against QueryTestWorkload.h's
// raw side). The window's event loop is watched while runsql and job-insert run (EventLoopProbe.h).
bool IsJobWorkload(const QString& workload);

// One run on ATable as PrepareATable leaves it for the workload. The layer side is timed from the
// start of the job to the end of its body; the raw side over the same work.
uint32_t TimeJobRun(const EngineContext& engine, const QString& workload, bool layer, int rows);

// Prints what a workload measured besides its times (the memory of the extended traversal), if anything.
void PrintJobExtras(const EngineContext& engine, const QString& workload);

// Makes ATable ready for one run of the workload on the set-up connection: dropped, made again and filled
// with rows records when the workload needs them. A workload that only reads keeps the table its first run
// filled for its later runs, read once after the fill so that no timed run is the first to read new rows.
class RawEngine;
void PrepareATable(const EngineContext& engine, RawEngine& setUp, const QString& workload, bool needsRows, int rows,
                   const QString& folder);

// One statement that fills ATable with rows records as the append and insert jobs write them, each with a
// time stamp of its own.
std::string FillATableStatement(const EngineContext& engine, int rows);
