#pragma once
// The figures the Compare Results window charts for runs of the Concurrent Clients Test, taken from the
// clients part of their records: the transactions of each counted second, the latency at the percentiles
// the charts mark (from the merged histogram, as the Test Center prints them) and the throughput, and the
// sweeps the runs form.
//
// A sweep is a set of runs on the same engine (its name, version, connection and host) with the same
// workload and different numbers of clients, one point per run, in increasing clients. The runs of one
// engine and workload are taken in the order they were made, and a number of clients that comes again
// begins the next sweep: two sweeps 1, 2, 4 of the same engine stay two. A run whose engine and workload
// have no other run with another number of clients is in no sweep.
#include "results/CompareFigures.h"

#include <QString>
#include <QStringList>
#include <vector>

// The charts the window draws for the test.
enum class TClientsChart : uint8_t {
    ThroughputOverTime, // transactions in each counted second, a line per run
    LatencyPercentiles, // p50 to max in ms on a log scale, a line per run
    Sweep,              // throughput and p99 against clients, a pair of lines per sweep
};

// A latency the charts mark: its name and its percentile (100 is the maximum).
struct TLatencyMark {
    const char* name; // "p50", ..., "max"
    double percentile;
};
// p50, p90, p95, p99, p99.9, max.
const std::vector<TLatencyMark>& LatencyMarks();
// The place of p99 among LatencyMarks().
constexpr size_t kP99Mark = 3;

struct TClientsRun {
    QString label; // the run's label among the runs compared
    const TRunRecord* record = nullptr;
    int clients = 0; // the clients it ran
    QString workload;
    int64_t transactions = 0;
    double throughput = 0;         // counted transactions per second of the counted time
    std::vector<double> latencyMs; // one per LatencyMarks(), from the run's merged histogram
    const std::vector<int64_t>& PerSecond() const { return record->clients->perSecond; }
};

struct TSweepPoint {
    int clients = 0;
    double throughput = 0;
    double p99Ms = 0;
    size_t run = 0; // its run in TClientsFigures::runs
};

struct TClientsSweep {
    QString label; // "<engine> <connection> [<host>], <workload>", and where two would read the same its start
    QString workload;
    std::vector<TSweepPoint> points; // at least two, in increasing clients
};

struct TClientsFigures {
    std::vector<TClientsRun> runs; // the runs with figures, in the order given
    QStringList leftOut;           // the labels of the runs without a clients part (older records)
    QStringList withoutCounted;    // the labels of the runs whose clients counted no transaction
    std::vector<TClientsSweep> sweeps;
    std::vector<size_t> unswept; // the runs in no sweep, in the order of runs
};

// The figures of the compared runs (of any test; those without a clients part are left out). The records
// must outlive the figures.
TClientsFigures ClientsFigures(const TCompareFigures& figures);

// The figures of one chart as CSV, a header first:
//   ThroughputOverTime  run_id,run,engine,workload,clients,second,transactions (a row per counted second)
//   LatencyPercentiles  run_id,run,engine,workload,clients,transactions,transactions_per_s,p50_ms,...,max_ms
//   Sweep               sweep,run_id,run,engine,workload,clients,transactions_per_s,p99_ms (a row per point)
QString ClientsFiguresCsv(const TClientsFigures& figures, TClientsChart chart);
