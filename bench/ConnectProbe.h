#pragma once
// How late the window's thread is served while a connect waits: one connect of the Advantage slot to a
// server that accepts the connection and never answers, cancelled after about two seconds.
#include <string>

struct EngineContext;

// "<engine> ui connect_p99_ms=<n> max_ms=<n> samples=<n>" for the PostgreSQL engine; nothing for others.
void PrintConnectEventLoopLine(const EngineContext& engine);
