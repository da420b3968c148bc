#pragma once
// The clients of the Concurrent Clients Test: each a thread with a back-end and a connection of its own on
// the same database, its statements prepared once, its random numbers from a seed of its own, its
// latencies in a histogram of its own. The run connects them all first, lets them work through the
// warm-up (not counted) and the counted time, and merges their figures once their threads have ended.
//
// A conflict with another client's concurrent work (the engine's conflict kind of error) rolls the
// transaction back and runs it again, up to the retry limit; any other error ends that client alone with
// the engine's message, and the others go on. A stop ends every client at once (the call in flight is
// interrupted) and leaves the figures counted so far.
#include "jobs/ClientsSchedule.h"
#include "results/LatencyHistogram.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TEngineBackEnd;
class TCustomDatabase;

enum class TClientsWorkload {
    Read,      // one row of Table1 by a random key
    ReadWrite, // that read, an update of a random row of Table2 and an insert into ATable, committed
    Queries,   // one of the Query Performance Test's queries at random, every row fetched
};

// "read", "read-write", "queries".
QString ClientsWorkloadName(TClientsWorkload workload);
// The workload of that name; false for any other text.
bool ClientsWorkloadFromName(const QString& name, TClientsWorkload& workload);

// What one second of a run shows while it runs.
struct TClientsTick {
    int Second = 0;           // seconds since the clients started, warm-up included
    bool WarmingUp = false;   // no figure counts yet
    double PerSecond = 0;     // counted transactions of the last second
    uint64_t P99Us = 0;       // of the counted transactions so far
    int64_t Transactions = 0; // counted so far
};

// Seams for tests, called on the client's thread.
struct TClientsProbe {
    // After the client has connected, before its statements are prepared.
    std::function<void(int client, TCustomDatabase& database)> Connected;
    // After each counted transaction, with the client's count so far.
    std::function<void(int client, int64_t transactions, TCustomDatabase& database)> Committed;
};

struct TClientsOptions {
    int Clients = 1;
    int DurationSeconds = 30;
    int WarmupSeconds = 5;
    TClientsWorkload Workload = TClientsWorkload::Read;
    int BusyTimeoutMs = 5000; // SQLite: each client's wait for another's lock
    int RetryLimit = 100;     // runs of one transaction after conflicts, beyond its first
    uint64_t Seed = 0;        // client i draws from Seed + i
    // Queries: the text of each query, by its number less one.
    QStringList Queries;
    // A new back-end connected to the database the test works on.
    std::function<std::unique_ptr<TEngineBackEnd>()> OpenClient;
    std::function<bool()> StopRequested;
    // Once a second while the clients run (on the thread that called RunClients).
    std::function<void(const TClientsTick&)> EverySecond;
    TClientsProbe Probe;
    // When the connected clients start work (UTC); invalid for at once.
    QDateTime StartAt;
    // A closed loop, or an open one at a rate (ClientsSchedule.h).
    TClientsPacing Pacing;
};

struct TClientFigures {
    uint64_t Seed = 0;
    int64_t Transactions = 0; // counted (after the warm-up)
    int64_t Retries = 0;      // runs again after a conflict, warm-up included
    QString Error;            // what ended the client early; empty when it ran to the end
    QString ErrorKind;        // "retry limit" (a conflict too many) or "error"; empty without an error
    QString Server;           // the server its connection ended up on, and its role there; empty when
    QString ServerRole;       // the engine has no server to choose (TEngineBackEnd::ServerPlacement)
};

struct TClientsResult {
    TLatencyHistogram Latency;      // every counted transaction, in microseconds, retries included; in an open
                                    // loop from when it was due
    TLatencyHistogram ScheduleLag;  // open loop: how late each counted transaction began, in microseconds
    int64_t Skipped = 0;            // open loop: counted transactions skipped for the latency limit
    std::vector<int64_t> PerSecond; // counted transactions ending in each second of the counted time
    std::vector<TClientFigures> Clients;
    double Seconds = 0; // the counted time that passed (shorter after a stop)
    bool Stopped = false;
    QDateTime CountedFrom; // the wall-clock start of the counted time (UTC); invalid when none began

    int64_t Transactions() const;
    int64_t Retries() const;
    double PerSecondAverage() const { return Seconds > 0 ? double(Transactions()) / Seconds : 0; }
    // The errors that ended clients, by kind.
    std::map<QString, int> ErrorsByKind() const;
    // The first client's error, "client N: <message>"; empty when none ended early.
    QString FirstError() const;
};

// Connects the clients and runs them. Raises, before any client starts, when a client cannot connect or
// prepare, a writing workload's client reached a standby, the tables hold no rows to work on, or the
// clients were connected too late for the start time.
TClientsResult RunClients(const TClientsOptions& options);
