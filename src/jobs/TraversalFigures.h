#pragma once
// The figures of the traversal tests: the prepare-time line and the average over the ten passes, which
// takes in a tenth of the prepare time.
#include <QString>
#include <cstdint>

constexpr int kTraversalPasses = 10;

struct TTraversalAverage {
    uint32_t total = 0; // the prepare time plus the pass times, in ms
    int execTime = 0;   // total / 10, rounded to whole ms (halves away from zero)
    QString seconds;    // total / 1000 / 10 as "#,#0.000", unrounded before formatting
};

TTraversalAverage TraversalAverage(uint32_t prepareTime, uint32_t passTimes);

// "  Prepare time: <seconds> sec"; the plain test shows no thousands separator, the extended test does.
QString PrepareTimeLine(uint32_t prepareTime, bool extended);
