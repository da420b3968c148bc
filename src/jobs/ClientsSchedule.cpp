/*
 * Draws one client's open-loop arrivals and holds its thread until each is due; a client that has
 * fallen behind gets its overdue arrivals back to back.
 */
#include "jobs/ClientsSchedule.h"

#include <algorithm>
#include <thread>

namespace {

// Keeps a client's arrivals apart from its transactions' own draws, which come from its seed itself.
constexpr uint64_t kScheduleStream = 0x9E3779B97F4A7C15u;

} // namespace

TClientSchedule::TClientSchedule(const TClientsPacing& pacing, int clients, uint64_t seed, Clock::time_point start)
    : open_(pacing.Open()), next_(start), limit_(std::chrono::milliseconds(std::max(0, pacing.LatencyLimitMs))),
      random_(seed ^ kScheduleStream), gap_(pacing.Open() ? pacing.RatePerSecond / double(std::max(1, clients)) : 1)
{}

bool TClientSchedule::waitForArrival(Clock::time_point end, const std::atomic<bool>& stop, Clock::time_point& due,
                                     Clock::time_point& began)
{
    // Counts from the previous arrival, not from now, so a stall does not push later arrivals
    // back. At 100 per second over 4 clients the mean gap is 1/25 s, 40 ms.
    next_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(gap_(random_)));
    due = next_;
    if (due >= end)
        return false;
    for (;;) {
        if (stop.load(std::memory_order_relaxed))
            return false;
        const Clock::time_point now = Clock::now();
        if (now >= due)
            break;
        std::this_thread::sleep_until(std::min(due, now + std::chrono::milliseconds(10)));
    }
    began = Clock::now();
    return began < end;
}
