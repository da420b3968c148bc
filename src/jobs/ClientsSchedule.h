#pragma once
// Open-loop load for the clients of the Concurrent Clients Test. In a closed loop a client starts its next
// transaction when the last has ended, so a stall of the engine delays the transactions that would have
// come in it without any of them being measured (coordinated omission). In an open loop transactions
// arrive on a schedule whatever the engine does: each client draws its arrivals from a Poisson process of
// its share of the run's rate, waits for each one, and a transaction's latency runs from its scheduled
// start, so a stall counts against every transaction it held up. How late each started (its schedule lag)
// is kept in a histogram of its own; with a latency limit, a transaction already later than the limit when
// its client is free is skipped and counted instead of run, as pgbench does.
//
// A client's schedule is its own (no lock, no allocation once made): it draws from a random-number
// generator of its own, seeded from the client's seed, so that the transactions' own random draws are
// those of a closed loop with the same seed.
#include "results/ClientsRecord.h"
#include "results/LatencyHistogram.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>

struct TClientsPacing {
    double RatePerSecond = 0; // transactions per second of the whole run, split evenly over its clients; 0:
                              // closed loop
    int LatencyLimitMs = 0;   // open loop: skip a transaction already this late; 0 for no limit

    bool Open() const { return RatePerSecond > 0; }
};

class TClientSchedule {
public:
    using Clock = std::chrono::steady_clock;

    // A closed loop: every transaction is due when its client is free.
    TClientSchedule() = default;
    // The schedule of one of clients clients from start on.
    TClientSchedule(const TClientsPacing& pacing, int clients, uint64_t seed, Clock::time_point start);

    bool Open() const { return open_; }

    // The next transaction: when it was due and when it begins. A closed loop's is due and begins now; an
    // open loop's is due at its arrival, which the call waits for (looking for a stop every 10 ms), and
    // begins when the wait is over (at once when the client is already late). False, with nothing to run,
    // when the run ends first: a stop, or the transaction would begin at or after end.
    bool Next(Clock::time_point end, const std::atomic<bool>& stop, Clock::time_point& due, Clock::time_point& began)
    {
        if (!open_) {
            due = began = Clock::now();
            return began < end;
        }
        return waitForArrival(end, stop, due, began);
    }
    // Whether the transaction is to be skipped: it began later after its due time than the latency limit.
    // A skipped transaction that was due in the counted time is counted as skipped.
    bool Skip(Clock::time_point due, Clock::time_point began, bool counted)
    {
        if (!open_ || limit_.count() == 0 || began - due <= limit_)
            return false;
        skipped_ += counted ? 1 : 0;
        return true;
    }
    // A counted transaction began: its schedule lag is kept.
    void Counted(Clock::time_point due, Clock::time_point began)
    {
        if (open_)
            lag_.Record(uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(began - due).count()));
    }

    // The schedule lag of the counted transactions, in microseconds, and the counted ones skipped.
    const TLatencyHistogram& Lag() const { return lag_; }
    int64_t Skipped() const { return skipped_; }

private:
    bool waitForArrival(Clock::time_point end, const std::atomic<bool>& stop, Clock::time_point& due,
                        Clock::time_point& began);

    bool open_ = false;
    Clock::time_point next_;
    std::chrono::nanoseconds limit_{0};
    std::mt19937_64 random_;
    std::exponential_distribution<double> gap_; // seconds between arrivals
    TLatencyHistogram lag_;
    int64_t skipped_ = 0;
};
