#pragma once
// The concurrent clients lines: the Concurrent Clients Test's clients, through the workbench's own path,
// against an independent client of the same statements on the same tables, at 1, 4 and 16 clients:
//   <engine> clients-read clients=<n> layer_tps=<n> raw_tps=<n> ratio=<layer/raw> spread=<lo>..<hi>
//       layer_p50_ms=<n> layer_p99_ms=<n> raw_p50_ms=<n> raw_p99_ms=<n> retries=<layer>/<raw> [suspect]
// Each figure is the median over the rounds (--clients-rounds), the spread that of the rounds' ratios; the
// retries (conflicts run again) are those of all rounds.
// The independent client is pgbench for PostgreSQL (scripts of the same statements, prepared, on the same
// private server), and a loop on the engine's C API on as many threads for SQLite and Firebird. A line
// whose ratio is above 1/0.90 ends with "suspect": the raw side is then not the engine's fastest path.
#include <QString>
#include <cstdint>
#include <vector>

struct EngineContext;

struct ClientsBenchOptions {
    int seconds = 10; // the counted time of each side
    int warmup = 2;   // before it, not counted
    std::vector<int> counts{1, 4, 16};
    // pgbench's -j (never more than its clients); 0: a thread per client, as the test's clients are.
    int pgbenchThreads = 0;
    int rounds = 1; // runs of both sides per count of clients, their ratios' median and spread printed
};

// The options the benchmark was given (--clients-seconds=S, --clients-warmup=S, --clients-counts=1,4,16,
// --clients-pgbench-threads=N, --clients-rounds=N, --clients-quick).
ClientsBenchOptions& ClientsOptions();
// Takes one of those options; false for any other argument.
bool ParseClientsOption(const QString& arg);
// "clients-read" and "clients-read-write".
bool IsClientsWorkload(const QString& workload);

// What one side's clients did.
struct ClientsSide {
    double perSecond = 0; // counted transactions per counted second
    uint64_t p50Us = 0;
    uint64_t p99Us = 0;
    int64_t transactions = 0;
    int64_t retries = 0;
};

// The tables both sides work on, made afresh in the engine's database (the folder for the embedded ones).
// Returns the folder the clients connect to.
QString PrepareClientsTables(const EngineContext& engine, const QString& folder);
// One side's run on the tables PrepareClientsTables made; read-write when write is true.
ClientsSide RunLayerClients(const EngineContext& engine, const QString& clientFolder, bool write, int clients,
                            const ClientsBenchOptions& options);
ClientsSide RunRawClients(const EngineContext& engine, const QString& clientFolder, bool write, int clients,
                          const ClientsBenchOptions& options);

// Prints the workload's lines for every count of clients.
void PrintClientsLines(const EngineContext& engine, const QString& workload, const QString& folder);
