#pragma once
// The raw side of the "querytest" workload: the 25 benchmark queries, each prepared once and then executed,
// fetched to its last row and counted ten times on the engine's C API, with a random range of Table1
// bound where the query has one, as the Query Performance Test draws it.
#include <cstdint>

struct EngineContext;
class RawEngine;

// Milliseconds over the 25 queries, reading their files included. The test tables must exist
// (EnsureTestTables, CreateDataWorkload.h).
uint32_t TimeRawQueryTest(const EngineContext& engine, RawEngine& raw);
