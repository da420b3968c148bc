#pragma once
// The figures the Compare Results window sets side by side: one category per step (for the Query
// Performance Test a step is a query), one bar per run in each, its height the step's average as the test
// printed it and its spread the standard deviation of the step's spans. The window charts the runs of one
// test at a time; its CSV export holds every ticked run.
#include "results/RunRecord.h"

#include <QStringList>
#include <optional>
#include <vector>

struct TCompareRun {
    QString label; // as RunLabels names it: "<engine> <connection> <local date and time>", unique among the runs
    const TRunRecord* record = nullptr;
    std::vector<std::optional<TStepStats>> steps; // one per category; empty where the run has no such step
};

struct TCompareFigures {
    QStringList categories; // the steps, in the order they first appear; "<test>: <step>" when tests differ
    std::vector<TCompareRun> runs;
};

// The figures of the runs, in the order given. The records must outlive the figures.
TCompareFigures CompareFigures(const std::vector<const TRunRecord*>& runs);

// The tests of the figures' runs, each once, by name.
QStringList CompareTests(const TCompareFigures& figures);

// The figures of the runs of one test, in their order and with their labels: one category per step of that
// test, named by the step alone.
TCompareFigures CompareFiguresOfTest(const TCompareFigures& figures, const QString& test);

// Each run's figure of each step relative to the base run's: the ratio `tarnwick compare` gives with the
// base run on one side and the run on the other (StepRatio of the two averages), 1 for the base run
// itself; empty where either run lacks the step. One vector per run, one entry per category.
std::vector<std::vector<std::optional<double>>> RelativeFigures(const TCompareFigures& figures, size_t base);

// One row per run and category that the run has: "run_id,run,engine,test,step,count,average_ms,median_ms,
// p95_ms,p99_ms,min_ms,max_ms,stddev_ms".
QString CompareFiguresCsv(const TCompareFigures& figures);
