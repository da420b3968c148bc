#pragma once
// What a run of the Concurrent Clients Test leaves in its record beside the spans: the merged latency
// histogram, the transactions of each counted second, each client's count, retries and error, the
// workload, the times asked for and the seeds the clients drew their random numbers from.
#include "results/LatencyHistogram.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <vector>

// The most clients one run takes, and the longest counted time and warm-up it is asked for.
inline constexpr int kMostClients = 256;
inline constexpr int kMostClientsSeconds = 86400;
inline constexpr int kMostWarmupSeconds = 3600;
// The most clients a record merged from the runs of several processes holds.
inline constexpr int kMostMergedClients = 65536;
// How far apart (in seconds) the counted times of the runs one record merges may start. Their seconds are
// laid side by side on the wall clock, so a merged record may count up to this many seconds more than the
// runs were asked for.
inline constexpr int kMostMergeSpreadSeconds = 1;
// The highest open-loop rate (transactions per second) and latency limit (ms) a run is asked for.
inline constexpr double kMostClientsRate = 10000000;
inline constexpr int kMostLatencyLimitMs = 3600000;
// The longest run id a merged record names its runs by (a UUID has 36 characters).
inline constexpr int kLongestRunId = 64;
// A run's tag: 1 to 64 letters, digits and the characters . _ -
inline constexpr int kLongestClientsTag = 64;
bool ValidClientsTag(const QString& tag);
inline constexpr int kMostBusyTimeoutMs = 3600000; // an SQLite client's wait for another's lock

struct TClientCount {
    uint64_t seed = 0;        // the client's random numbers came from it
    int64_t transactions = 0; // counted (after the warm-up)
    int64_t retries = 0;      // runs again after a conflict, warm-up included
    QString error;            // what ended the client early; empty when it ran to the end
    QString errorKind;        // "retry limit" or "error"; empty without an error
    QString server;           // the server its connection ended up on ("host:port"); empty when not known
    QString serverRole;       // "primary" or "standby" there; empty when not known
};

// One process's run in a record merged from several: the record it came from and the clients it ran, which
// follow those of the sources before it in the merged record's list.
struct TClientsSource {
    QString runId;
    uint64_t seed = 0; // its client i drew from seed + i
    int clients = 0;
    QDateTime countedFrom; // UTC
    double seconds = 0;    // its counted time
    bool stopped = false;
};

struct TClientsRecord {
    QString workload;        // "read", "read-write" or "queries"
    int durationSeconds = 0; // the counted time asked for
    int warmupSeconds = 0;   // the time before it, not counted
    double seconds = 0;      // the counted time that passed (shorter after a stop)
    uint64_t seed = 0;       // client i drew from seed + i
    bool stopped = false;
    TLatencyHistogram latency;      // every counted transaction, in microseconds (open loop: from when it was due)
    std::vector<int64_t> perSecond; // counted transactions ending in each second of the counted time
    std::vector<TClientCount> clients;
    // The wall-clock start (UTC, to the millisecond) of the counted time, which lines the seconds of runs on
    // several machines up; invalid in records made before it was kept.
    QDateTime countedFrom;
    QString tag; // the name the run was given to be merged by; empty when none
    // The runs a merged record combines, in the order of its clients; empty for the run of one process.
    std::vector<TClientsSource> sources;

    // An open loop's rate asked for (transactions per second of all clients; 0 for a closed loop), its
    // latency limit (ms; 0 for none), the counted transactions skipped for it, and how late each counted
    // transaction began after it was due (microseconds).
    double rate = 0;
    int latencyLimitMs = 0;
    int64_t skipped = 0;
    TLatencyHistogram scheduleLag;

    bool Merged() const { return !sources.empty(); }
    bool OpenLoop() const { return rate > 0; }
    int64_t Transactions() const;
    int64_t Retries() const;
    // Counted transactions per second of the counted time; 0 when no time was counted.
    double Throughput() const { return seconds > 0 ? double(Transactions()) / seconds : 0; }
};
