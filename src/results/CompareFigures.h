#pragma once
// The figures the Compare Results window sets side by side: one category per step (for the Query
// Performance Test a step is a query), one bar per run in each, its height the step's average as the test
// printed it and its spread the standard deviation of the step's spans.
#include "results/RunRecord.h"

#include <QStringList>
#include <optional>
#include <vector>

struct TCompareRun {
    QString label; // "<engine> <local date and time>", unique among the runs
    const TRunRecord* record = nullptr;
    std::vector<std::optional<TStepStats>> steps; // one per category; empty where the run has no such step
};

struct TCompareFigures {
    QStringList categories; // the steps, in the order they first appear; "<test>: <step>" when tests differ
    std::vector<TCompareRun> runs;
};

// The figures of the runs, in the order given. The records must outlive the figures.
TCompareFigures CompareFigures(const std::vector<const TRunRecord*>& runs);

// One row per run and category that the run has: "run_id,run,engine,test,step,count,average_ms,median_ms,
// p95_ms,p99_ms,min_ms,max_ms,stddev_ms".
QString CompareFiguresCsv(const TCompareFigures& figures);
