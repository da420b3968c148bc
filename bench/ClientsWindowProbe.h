#pragma once
// How the window fares while the Concurrent Clients Test runs 64 clients in it: how late its thread serves a
// timer, and how long Stop takes to end the test.
#include <string>

struct EngineContext;

// Runs the test from the window's command (the read workload, 64 clients, 1 s of warm-up and 5 s counted)
// on the engine's test database, presses Stop in its last counted second and prints
//   <engine> ui-clients64 event_loop_p99_ms=<n> max_ms=<n> samples=<n> stop_ms=<n>
// where the event loop is watched from the command to the end of the job and stop_ms runs from Stop to the
// job's completion. Table1 is made with a few records when the database has none.
void PrintClientsWindowLine(const EngineContext& engine);
