#include "results/CompareFigures.h"

#include "results/Csv.h"

#include <set>

TCompareFigures CompareFigures(const std::vector<const TRunRecord*>& runs)
{
    TCompareFigures f;
    std::set<QString> tests;
    for (const TRunRecord* r : runs)
        tests.insert(r->run.test);
    const bool prefixed = tests.size() > 1;
    const auto category = [&](const TRunRecord& r, const TStepStats& s) {
        return prefixed ? QStringLiteral("%1: %2").arg(r.run.test, s.step) : s.step;
    };
    for (const TRunRecord* r : runs)
        for (const TStepStats& s : r->steps)
            if (!f.categories.contains(category(*r, s)))
                f.categories << category(*r, s);
    QStringList labels;
    for (const TRunRecord* r : runs) {
        TCompareRun run;
        run.record = r;
        const QString label = QStringLiteral("%1 %2").arg(
            r->engine.engine, r->run.start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        run.label = label;
        for (int n = 2; labels.contains(run.label); ++n)
            run.label = QStringLiteral("%1 (%2)").arg(label).arg(n);
        labels << run.label;
        run.steps.resize(size_t(f.categories.size()));
        for (const TStepStats& s : r->steps)
            run.steps[size_t(f.categories.indexOf(category(*r, s)))] = s;
        f.runs.push_back(std::move(run));
    }
    return f;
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
