/*
 * Lines the step statistics of several runs up on one shared list of categories, so that entry c
 * of each run's steps belongs to category c. figuresOf does this for both builders: CompareFigures
 * with fresh labels, CompareFiguresOfTest with the records and labels of figures already built.
 * The ratios and the CSV rows then walk runs and categories by index alone. The figures point at
 * the records without owning them, but hold copies of the step statistics.
 */
#include "results/CompareFigures.h"

#include "results/Csv.h"
#include "results/RunComparison.h"
#include "results/RunLabels.h"

#include <set>

namespace {

// The categories and each run's step in them; the labels are the caller's.
TCompareFigures figuresOf(const std::vector<const TRunRecord*>& runs, const QStringList& labels)
{
    TCompareFigures f;
    std::set<QString> tests;
    for (const TRunRecord* r : runs)
        tests.insert(r->run.test);
    // Two tests may have a step of the same name, which would then share a category: with tests A
    // and B, a step Load becomes "A: Load" and "B: Load".
    const bool prefixed = tests.size() > 1;
    const auto category = [&](const TRunRecord& r, const TStepStats& s) {
        return prefixed ? QStringLiteral("%1: %2").arg(r.run.test, s.step) : s.step;
    };
    for (const TRunRecord* r : runs)
        for (const TStepStats& s : r->steps)
            if (!f.categories.contains(category(*r, s)))
                f.categories << category(*r, s);
    for (size_t i = 0; i < runs.size(); ++i) {
        const TRunRecord* r = runs[i];
        TCompareRun run;
        run.record = r;
        run.label = labels[qsizetype(i)];
        // The category list is complete by now, so indexOf below finds each name and cannot return
        // -1. The slots start empty and stay so for steps the run lacks; if a run lists a step
        // twice, the later one stands.
        run.steps.resize(size_t(f.categories.size()));
        for (const TStepStats& s : r->steps)
            run.steps[size_t(f.categories.indexOf(category(*r, s)))] = s;
        f.runs.push_back(std::move(run));
    }
    return f;
}

} // namespace

TCompareFigures CompareFigures(const std::vector<const TRunRecord*>& runs) { return figuresOf(runs, RunLabels(runs)); }

QStringList CompareTests(const TCompareFigures& figures)
{
    std::set<QString> tests;
    for (const TCompareRun& run : figures.runs)
        tests.insert(run.record->run.test);
    return QStringList(tests.begin(), tests.end());
}

TCompareFigures CompareFiguresOfTest(const TCompareFigures& figures, const QString& test)
{
    std::vector<const TRunRecord*> runs;
    QStringList labels;
    for (const TCompareRun& run : figures.runs)
        if (run.record->run.test == test) {
            runs.push_back(run.record);
            labels << run.label;
        }
    // Built anew from the records, since the categories at hand may carry the test's name, which
    // is dropped once one test is left. A test that no run has gives empty figures.
    return figuresOf(runs, labels);
}

std::vector<std::vector<std::optional<double>>> RelativeFigures(const TCompareFigures& figures, size_t base)
{
    std::vector<std::vector<std::optional<double>>> ratios(figures.runs.size());
    // A base past the end gives one empty vector per run, without entries per category.
    if (base >= figures.runs.size())
        return ratios;
    const TCompareRun& b = figures.runs[base];
    for (size_t r = 0; r < figures.runs.size(); ++r) {
        ratios[r].resize(size_t(figures.categories.size()));
        for (size_t c = 0; c < ratios[r].size(); ++c) {
            const std::optional<TStepStats>& s = figures.runs[r].steps[c];
            if (s && b.steps[c])
                ratios[r][c] = StepRatio(b.steps[c]->averageMs, s->averageMs);
        }
    }
    return ratios;
}

QString CompareFiguresCsv(const TCompareFigures& f)
{
    QString text =
        CsvLine({QStringLiteral("run_id"), QStringLiteral("run"), QStringLiteral("engine"), QStringLiteral("test"),
                 QStringLiteral("step"), QStringLiteral("count"), QStringLiteral("average_ms"),
                 QStringLiteral("median_ms"), QStringLiteral("p95_ms"), QStringLiteral("p99_ms"),
                 QStringLiteral("min_ms"), QStringLiteral("max_ms"), QStringLiteral("stddev_ms")});
    for (const TCompareRun& run : f.runs)
        for (int c = 0; c < f.categories.size(); ++c) {
            const std::optional<TStepStats>& s = run.steps[size_t(c)];
            if (!s)
                continue;
            text += CsvLine({run.record->run.id, run.label, run.record->engine.engine, run.record->run.test, s->step,
                             QString::number(s->count), CsvNumber(s->averageMs), CsvNumber(s->medianMs),
                             CsvNumber(s->p95Ms), CsvNumber(s->p99Ms), CsvNumber(s->minMs), CsvNumber(s->maxMs),
                             CsvNumber(s->stddevMs)});
        }
    return text;
}
