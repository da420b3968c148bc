/*
 * Groups a run's spans by step and reduces each group to one set of figures. RunStatistics builds
 * the groups as pointers into the caller's vector, which must stay unchanged meanwhile, and
 * StepStatistics sorts each group's times and reads the percentiles from them.
 */
#include "results/StepStatistics.h"

#include <algorithm>
#include <cmath>

double Percentile(const std::vector<double>& sorted, double p)
{
    if (sorted.empty())
        return 0;
    // For 10, 20, 30, 40 and p = 95, h is 2.85, so the result is 30 + 0.85 * 10 = 38.5. At p = 100
    // there is no next rank, which is why hi stops at the last value.
    const double h = (double(sorted.size()) - 1) * std::clamp(p, 0.0, 100.0) / 100.0;
    const size_t lo = size_t(std::floor(h));
    const size_t hi = std::min(lo + 1, sorted.size() - 1);
    return sorted[lo] + (h - double(lo)) * (sorted[hi] - sorted[lo]);
}

TStepStats StepStatistics(const QString& step, const std::vector<const TSpan*>& spans)
{
    TStepStats s;
    s.step = step;
    std::vector<double> values;
    values.reserve(spans.size());
    // A preparation of 10 ms with openings of 2 and 4 ms gives a total of 16, a count of 2, an
    // average of 8 and a median of 3.
    for (const TSpan* span : spans) {
        s.totalMs += span->ms;
        if (span->kind != TSpanKind::Prepare)
            values.push_back(span->ms);
    }
    if (values.empty())
        for (const TSpan* span : spans)
            values.push_back(span->ms);
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    s.count = int(values.size());
    s.averageMs = s.totalMs / s.count;
    s.medianMs = Percentile(values, 50);
    s.p95Ms = Percentile(values, 95);
    s.p99Ms = Percentile(values, 99);
    s.minMs = values.front();
    s.maxMs = values.back();
    if (values.size() > 1) {
        double sum = 0;
        for (double v : values)
            sum += v;
        // Not averageMs, which includes the preparations: the deviation needs the mean of the same
        // values it is taken over. The divisor n - 1 is why a single value is left out.
        const double mean = sum / double(values.size());
        double squares = 0;
        for (double v : values)
            squares += (v - mean) * (v - mean);
        s.stddevMs = std::sqrt(squares / double(values.size() - 1));
    }
    return s;
}

std::vector<TStepStats> RunStatistics(const std::vector<TSpan>& spans)
{
    std::vector<QString> order;
    std::vector<std::vector<const TSpan*>> groups;
    for (const TSpan& span : spans) {
        // Spans of one step mostly come together: look at the last step first.
        size_t i = order.size();
        if (i > 0 && order.back() == span.step)
            i = order.size() - 1;
        else
            i = size_t(std::find(order.begin(), order.end(), span.step) - order.begin());
        if (i == order.size()) {
            order.push_back(span.step);
            groups.emplace_back();
        }
        groups[i].push_back(&span);
    }
    std::vector<TStepStats> stats;
    stats.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        stats.push_back(StepStatistics(order[i], groups[i]));
    return stats;
}
