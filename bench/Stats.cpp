/*
 * Reduces the run times of the two sides to the figures of one printed line. BenchLine takes best
 * runs, medians and pair ratios from the functions above it and formats them; Percentile stands
 * apart and works on its own samples. Lists are sorted as copies, so the callers' run order, which
 * pairs the sides, is kept.
 */
#include "Stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

uint32_t Median(std::vector<uint32_t> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    if (n % 2)
        return values[n / 2];
    // Added in 64 bits, as two large times could overflow 32. The values 10 and 13 give 11.
    return uint32_t((uint64_t(values[n / 2 - 1]) + values[n / 2]) / 2);
}

uint32_t Best(const std::vector<uint32_t>& values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

Spread PairSpread(const std::vector<uint32_t>& layer, const std::vector<uint32_t>& raw)
{
    Spread s;
    // Runs without a partner are left out; with no pairs the spread stays 0..0.
    const size_t n = std::min(layer.size(), raw.size());
    for (size_t i = 0; i < n; ++i) {
        const double r = double(layer[i]) / double(std::max<uint32_t>(raw[i], 1));
        // The first pair sets both ends, or lo would stay at its initial 0.
        s.lo = i == 0 ? r : std::min(s.lo, r);
        s.hi = i == 0 ? r : std::max(s.hi, r);
    }
    return s;
}

std::string BenchLine(const std::string& engine, const std::string& workload, const std::vector<uint32_t>& layer,
                      const std::vector<uint32_t>& raw, const std::string& extra)
{
    const uint32_t l = Best(layer), r = Best(raw);
    const double ratio = double(l) / double(std::max<uint32_t>(r, 1));
    const double medianRatio = double(Median(layer)) / double(std::max<uint32_t>(Median(raw), 1));
    const Spread s = PairSpread(layer, raw);
    char line[512];
    std::snprintf(line, sizeof line, "%s %s layer_ms=%u raw_ms=%u ratio=%.2f median_ratio=%.2f spread=%.2f..%.2f%s%s",
                  engine.c_str(), workload.c_str(), l, r, ratio, medianRatio, s.lo, s.hi, extra.c_str(),
                  // Compared as printed, so that a line reading 0.90 is never marked.
                  std::round(ratio * 100) < kSuspectBelow * 100 ? " suspect" : "");
    return line;
}

double Percentile(std::vector<double> samples, double percentile)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const double rank = std::ceil(percentile / 100.0 * double(samples.size()));
    // The rank counts from 1: the 50th percentile of 5 samples is ceil(2.5) = 3, index 2.
    // Percentile 0 is raised to rank 1.
    const size_t at = size_t(std::clamp(rank, 1.0, double(samples.size()))) - 1;
    return samples[at];
}
