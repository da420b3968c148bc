#pragma once
// The statistics of each step of a run. The one percentile method of the program lives here.
#include "results/RunRecord.h"

#include <vector>

// The p-th percentile (0 <= p <= 100) of values sorted ascending, by linear interpolation between the two
// nearest ranks: rank h = (n - 1) * p / 100, value = v[floor h] + (h - floor h) * (v[floor h + 1] - v[floor h]).
// It is the method spreadsheets call PERCENTILE.INC and pandas' and NumPy's default, so that figures
// taken again from the CSV file agree. 0 for no values.
double Percentile(const std::vector<double>& sorted, double p);

// The statistics of one step from the spans of that step. The distribution (count, median, percentiles,
// minimum, maximum, standard deviation) is taken over the spans that are not preparations, or over all of
// them when the step has only preparations. The total takes in every span; the average is the total over
// the count, as the tests compute it (a query's preparation is spread over its ten openings).
TStepStats StepStatistics(const QString& step, const std::vector<const TSpan*>& spans);

// The statistics of every step of the spans, in the order the steps first appear.
std::vector<TStepStats> RunStatistics(const std::vector<TSpan>& spans);
