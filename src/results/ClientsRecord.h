#pragma once
// What a run of the Concurrent Clients Test leaves in its record beside the spans: the merged latency
// histogram, the transactions of each counted second, each client's count, retries and error, the
// workload, the times asked for and the seeds the clients drew their random numbers from.
#include "results/LatencyHistogram.h"

#include <QString>
#include <cstdint>
#include <vector>

// The most clients one run takes, and the longest counted time and warm-up it is asked for.
inline constexpr int kMostClients = 256;
inline constexpr int kMostClientsSeconds = 86400;
inline constexpr int kMostWarmupSeconds = 3600;
inline constexpr int kMostBusyTimeoutMs = 3600000; // an SQLite client's wait for another's lock

struct TClientCount {
    uint64_t seed = 0;        // the client's random numbers came from it
    int64_t transactions = 0; // counted (after the warm-up)
    int64_t retries = 0;      // runs again after a conflict, warm-up included
    QString error;            // what ended the client early; empty when it ran to the end
    QString errorKind;        // "retry limit" or "error"; empty without an error
};

struct TClientsRecord {
    QString workload;        // "read", "read-write" or "queries"
    int durationSeconds = 0; // the counted time asked for
    int warmupSeconds = 0;   // the time before it, not counted
    double seconds = 0;      // the counted time that passed (shorter after a stop)
    uint64_t seed = 0;       // client i drew from seed + i
    bool stopped = false;
    TLatencyHistogram latency;      // every counted transaction, in microseconds
    std::vector<int64_t> perSecond; // counted transactions ending in each second of the counted time
    std::vector<TClientCount> clients;

    int64_t Transactions() const;
    int64_t Retries() const;
    // Counted transactions per second of the counted time; 0 when no time was counted.
    double Throughput() const { return seconds > 0 ? double(Transactions()) / seconds : 0; }
};
