/*
 * Measures how late a timer fires on the thread it was made on. Probes add to one process-wide
 * list, which outlives them until PrintEventLoopLine prints and empties it.
 */
#include "EventLoopProbe.h"

#include "Stats.h"

#include <algorithm>
#include <cstdio>

EventLoopProbe::EventLoopProbe(int intervalMs) : interval_(intervalMs)
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(interval_);
    connect(&timer_, &QTimer::timeout, this, [this] { fired(); });
    clock_.start();
    timer_.start();
}

EventLoopProbe::~EventLoopProbe() { timer_.stop(); }

void EventLoopProbe::fired()
{
    const qint64 now = clock_.nsecsElapsed();
    // At 10 ms, firings 14 ms apart add 4.0; one coming after 9 ms adds 0, not -1.
    EventLoopSamples().push_back(std::max(0.0, double(now - last_) / 1e6 - interval_));
    last_ = now;
}

std::vector<double>& EventLoopSamples()
{
    static std::vector<double> samples;
    return samples;
}

void PrintEventLoopLine(const std::string& engine)
{
    std::vector<double>& s = EventLoopSamples();
    if (s.empty())
        return;
    std::printf("%s ui event_loop_p99_ms=%.1f max_ms=%.1f samples=%zu\n", engine.c_str(), Percentile(s, 99),
                *std::max_element(s.begin(), s.end()), s.size());
    std::fflush(stdout);
    s.clear();
}
