#pragma once
// Two sets of run records side by side, step by step: each side's figure of a step is the median, over
// that side's records, of the step's average (the average the tests print), and a step is slower when the
// new figure exceeds the base figure times the threshold, faster when it is under the base figure divided
// by it. A step shorter than the shortest step that counts on both sides is neither.
//
// A record of the Concurrent Clients Test is compared by two figures of its own instead of its step (whose
// span is only the counted time asked for): its throughput, "Clients N <workload>: transactions/s", where
// higher is better (slower when the new figure is under the base figure divided by the threshold), and its
// p99 latency from the merged histogram, "Clients N <workload>: p99 ms", where lower is better as with a
// step's time. Each is the median over a side's records. Both are taken over every counted transaction, not
// timed once, so the shortest step that counts does not apply to them.
#include "results/RunRecord.h"

#include <QString>
#include <vector>

// The shortest step that counts, in ms, unless another is asked for: the step of the millisecond clock the
// tests print their times from. A step under it on both sides prints as "0.000" or "0.001" sec in the
// test's own lines, and on a shared machine one interruption of the thread (a scheduler tick, a page
// fault) changes it by its whole length: back-to-back runs of the same build differ there by several times.
constexpr double kShortestCountedMs = 1.0;

// The shortest span a record tells from none, in ms: spans are recorded in microseconds. A base of 0 is
// taken as this long, so that a ratio is always a number (the least the new side can be slower by).
constexpr double kRecordResolutionMs = 0.001;

// What a compared line measures.
enum class TComparedFigure : uint8_t {
    StepMs,     // a step's average, in ms: lower is better
    Throughput, // a clients run's transactions per second: higher is better
    P99Ms,      // a clients run's 99th percentile latency, in ms: lower is better
};

struct TStepComparison {
    QString test;
    QString step;
    TComparedFigure figure = TComparedFigure::StepMs;
    bool inBase = false;
    bool inNew = false;
    double baseMs = 0;
    double newMs = 0;
    double ratio = 0;      // newMs / baseMs; 1 when both are 0; a base of 0 is taken as kRecordResolutionMs
    bool slower = false;   // above the threshold (a throughput: under 1 / threshold), or missing from the new side
    bool faster = false;   // under 1 / threshold (a throughput: above the threshold)
    bool tooShort = false; // both sides under the shortest step that counts: neither slower nor faster
};

// What the comparison found: every step on both sides is one of slower, faster, within the threshold or
// too short to count.
struct TComparisonCounts {
    int compared = 0; // steps on both sides
    int slower = 0;
    int faster = 0;
    int within = 0;
    int tooShort = 0;
    int missing = 0; // steps of the base side missing from the new side
    int added = 0;   // steps only the new side has
};

struct TRunComparison {
    std::vector<TStepComparison> steps; // in the order the base side names them, then the new side's others
    bool AnySlower() const;
    TComparisonCounts Counts() const;
};

// The ratio of a step's new figure to its base figure, as the comparison gives it: newMs / baseMs, 1 when
// both are 0, and a base of 0 taken as kRecordResolutionMs.
double StepRatio(double baseMs, double newMs);

// A step whose base and new times are both under minMs is too short to count: it never counts as slower
// or faster, whatever its ratio.
TRunComparison CompareRunSets(const std::vector<TRunRecord>& base, const std::vector<TRunRecord>& fresh,
                              double threshold, double minMs = kShortestCountedMs);

// The comparison as a table of plain text, one line per step, a header first:
//   test  step  base ms  new ms  ratio  verdict
// A test or step name longer than 48 characters is cut with an ellipsis, so that the table grows with the
// number of steps and not with the widest name.
QString ComparisonTable(const TRunComparison& comparison, double threshold);

// The line that ends the comparison, its counts (compared = slower + faster + within + too short):
//   "Steps compared: 38, slower: 0, faster: 2, within the threshold: 24, too short to count: 12, missing in
//   new: 0, new: 0."
QString ComparisonSummary(const TRunComparison& comparison);
