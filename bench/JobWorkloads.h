#pragma once
// The test jobs as benchmark workloads: the layer side runs the job body through the real window
// (offscreen, its questions answered by a script), the raw side does the same work on the engine's C API.
#include <QString>
#include <cstdint>
#include <string>

struct EngineContext;

// "job-append", "job-insert", "job-update", "job-delete", "job-traversal", "job-exttraversal", and
// "runsql" (Run SQL of "select * from ATable" through the window's worker, against opening the statement on
// the engine's dataset directly) and "querytest" (the Query Performance Test, against QueryTestWorkload.h's
// raw side). The window's event loop is watched while runsql and job-insert run (EventLoopProbe.h).
bool IsJobWorkload(const QString& workload);

// One run on a fresh ATable (filled first where the job needs records). The layer side is timed from the
// start of the job to the end of its body; the raw side over the same work.
uint32_t TimeJobRun(const EngineContext& engine, const QString& workload, bool layer, int rows);

// Prints what a workload measured besides its times (the memory of the extended traversal), if anything.
void PrintJobExtras(const EngineContext& engine, const QString& workload);

// One statement that fills ATable with rows records as the append and insert jobs write them, each with a
// time stamp of its own.
std::string FillATableStatement(const EngineContext& engine, int rows);
