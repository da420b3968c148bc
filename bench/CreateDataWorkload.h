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
