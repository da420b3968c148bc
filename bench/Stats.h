#pragma once
// The figures of one benchmark line: the best and the median runs of each side, the spread of the pairs'
// ratios, and the line itself.
#include <cstdint>
#include <string>
#include <vector>

// The middle value; of an even count, the mean of the two middle values rounded down. 0 when empty.
uint32_t Median(std::vector<uint32_t> values);
// The lowest value. 0 when empty.
uint32_t Best(const std::vector<uint32_t>& values);

// The lowest and highest ratio layer[i] / raw[i] over the pairs (a raw time of 0 counts as 1 ms).
struct Spread {
    double lo = 0;
    double hi = 0;
};
Spread PairSpread(const std::vector<uint32_t>& layer, const std::vector<uint32_t>& raw);

// Ratios under this mean the raw side is not the engine's fastest path.
constexpr double kSuspectBelow = 0.90;

// "<engine> <workload> layer_ms=<n> raw_ms=<n> ratio=<r> median_ratio=<m> spread=<lo>..<hi>", then the
// extra figures (" cli_ms=<n>") when given, then " suspect" when the ratio is under kSuspectBelow.
// layer_ms, raw_ms and ratio are of each side's best run: on a shared machine another tenant only ever
// slows a run (a core's speed was seen to swing 1.7 times for seconds at a time), so the fastest run of a
// side is the one nearest its own cost, while the medians of the two sides can fall on different swings.
// median_ratio is the ratio of the medians.
std::string BenchLine(const std::string& engine, const std::string& workload, const std::vector<uint32_t>& layer,
                      const std::vector<uint32_t>& raw, const std::string& extra = std::string());

// The value at the percentile (0..100) of the samples, by the nearest rank. 0 when empty.
double Percentile(std::vector<double> samples, double percentile);
