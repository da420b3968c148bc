/*
 * Turns figures, names and run records into display strings, and limits figures to a range that
 * can be drawn. The functions keep no state. The bar tool tip is built from the same number
 * formatters the other texts can use, and chooses its wording by whether the run, and the base run
 * if there is one, has the step.
 */
#include "window/compare/CompareTexts.h"

#include "rtl/Format.h"

#include <QDir>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// The longest name the list shows in its Test column.
constexpr qsizetype kLongestListedName = 48;

} // namespace

QString CompareCaption() { return QStringLiteral("Compare Results"); }

QString CompareMsText(double ms)
{
    // Written as a negation so that NaN, which fails every comparison, goes this way together with
    // the infinities and anything from 1e12 up.
    if (!(std::abs(ms) < kChartCeilingMs))
        return QString::number(ms, 'g', 6);
    // 2.500 becomes 2.5, and 3.000 becomes 3 after its point goes too. The fixed decimals ensure a
    // point, so the zeros of 100 are never reached.
    QString t = QString::number(ms, 'f', 3);
    while (t.endsWith(u'0'))
        t.chop(1);
    if (t.endsWith(u'.'))
        t.chop(1);
    return t;
}

QString CompareRatioText(double ratio)
{
    return std::isinf(ratio) ? QStringLiteral("inf") : QString::number(ratio, 'f', 2);
}

QString CompareTotalText(double ms)
{
    return QStringLiteral("%1 sec").arg(FormatFloat(QStringLiteral("#,#0.000"), ms / 1000.0));
}

double ChartMs(double ms, double lowest)
{
    // Negated for NaN again, which gives lowest.
    if (!(ms >= lowest))
        return lowest;
    return std::min(ms, kChartCeilingMs);
}

QString ListedName(const QString& name)
{
    // 47 characters and the ellipsis make 48, the length up to which a name stays whole.
    return name.size() > kLongestListedName ? name.left(kLongestListedName - 1) + QChar(0x2026) : name;
}

QString CompareRunDetails(const TCompareRun& run)
{
    const TEngineSettings& e = run.record->engine;
    QStringList lines{run.label, QStringLiteral("%1 %2, %3").arg(e.engine, e.version, e.connection)};
    if (!e.host.isEmpty())
        lines << QStringLiteral("Host: %1").arg(e.host);
    if (!e.database.isEmpty())
        lines << QStringLiteral("Database: %1").arg(QDir::toNativeSeparators(e.database));
    lines << QStringLiteral("Run %1").arg(run.record->run.id);
    return lines.join(u'\n');
}

QString CompareBarToolTip(const TCompareFigures& figures, const TCompareRatios& ratios, int base, int run, int category)
{
    if (run < 0 || run >= int(figures.runs.size()) || category < 0 || category >= figures.categories.size())
        return QString();
    const TCompareRun& r = figures.runs[size_t(run)];
    const QString& step = figures.categories[category];
    const std::optional<TStepStats>& s = r.steps[size_t(category)];
    if (!s)
        return QStringLiteral("%1\n%2: not in this run").arg(r.label, step);
    if (base >= 0) {
        const TCompareRun& b = figures.runs[size_t(base)];
        const std::optional<TStepStats>& bs = b.steps[size_t(category)];
        if (!bs)
            return QStringLiteral("%1\n%2: %3 ms average, not in %4")
                .arg(r.label, step, CompareMsText(s->averageMs), b.label);
        // The ratio is read without a test because both runs have the step here, so ratios must
        // have been computed from these figures and this base.
        return QStringLiteral("%1\n%2: ratio %3 to %4\n%5 ms average against %6 ms")
            .arg(r.label, step, CompareRatioText(*ratios[size_t(run)][size_t(category)]), b.label,
                 CompareMsText(s->averageMs), CompareMsText(bs->averageMs));
    }
    // Each arg call fills the lowest numbers left: the first %1 to %3, the count %4, the last %5
    // to %10.
    return QStringLiteral("%1\n%2: %3 ms average\n%4 spans: median %5, p95 %6, p99 %7, min %8, max %9, "
                          "std. dev. %10 ms")
        .arg(r.label, step, CompareMsText(s->averageMs))
        .arg(s->count)
        .arg(CompareMsText(s->medianMs), CompareMsText(s->p95Ms), CompareMsText(s->p99Ms), CompareMsText(s->minMs),
             CompareMsText(s->maxMs), CompareMsText(s->stddevMs));
}
