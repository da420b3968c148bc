/*
 * Folds the records of two run sets into lists of values keyed by test and step, reduces each list
 * to its median, and pairs the two sides by key. CompareRunSets alone decides the slower, faster
 * and too short flags. The counts, the table and the summary only read them, so a changed rule
 * belongs there.
 */
#include "results/RunComparison.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace {

using TStepKey = std::pair<QString, QString>; // test, step

// Each step's averages over the records of one side (a clients run's figures), what they measure, and the
// order the steps first came in.
struct TSide {
    // The averages and figures maps have the same keys, and order names each key once. No list is
    // ever empty, because add creates an entry and fills it in one call; median relies on that.
    std::map<TStepKey, std::vector<double>> averages;
    std::map<TStepKey, TComparedFigure> figures;
    std::vector<TStepKey> order;

    void add(const TStepKey& key, TComparedFigure figure, double value)
    {
        // try_emplace leaves an existing entry alone, so the first value of a key settles its
        // place in the order and its figure.
        auto [it, added] = averages.try_emplace(key);
        if (added) {
            order.push_back(key);
            figures[key] = figure;
        }
        it->second.push_back(value);
    }
};

TSide collect(const std::vector<TRunRecord>& records)
{
    TSide side;
    for (const TRunRecord& r : records) {
        if (r.clients) {
            const TClientsRecord& c = *r.clients;
            const QString name = QStringLiteral("Clients %1 %2: ").arg(c.clients.size()).arg(c.workload);
            // The client count and workload are part of the step's name, so runs that differ in
            // either are never compared: 8 clients in the base and 16 in the new set give two
            // missing steps and two new ones.
            side.add({r.run.test, name + QStringLiteral("transactions/s")}, TComparedFigure::Throughput,
                     c.Throughput());
            // The histogram counts microseconds: a p99 of 12,345 becomes 12.345 ms.
            side.add({r.run.test, name + QStringLiteral("p99 ms")}, TComparedFigure::P99Ms,
                     double(c.latency.ValueAtPercentile(99)) / 1000.0);
            continue;
        }
        for (const TStepStats& s : r.steps)
            side.add({r.run.test, s.step}, TComparedFigure::StepMs, s.averageMs);
    }
    return side;
}

// Takes a copy, so sorting leaves the side's list as it was. The list must not be empty. 3, 1, 10
// give 3; 3, 1, 10, 4 give (3 + 4) / 2 = 3.5.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString figure(double ms) { return QString::number(ms, 'f', 3); }

// The widest name the table shows; a longer one is cut with an ellipsis (the records keep it whole).
constexpr qsizetype kWidestName = 48;

// A name as one cell of the table: on one line and at most kWidestName characters wide.
QString nameCell(const QString& name)
{
    // 47 characters and the ellipsis make up the 48.
    QString cell = name.size() > kWidestName ? name.left(kWidestName - 1) + QChar(0x2026) : name;
    // A line break in a name would split the row; each control character becomes one blank, so the
    // width stays the same.
    for (QChar& c : cell)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    return cell;
}

QString padded(const QString& text, qsizetype width, bool right)
{
    return right ? text.rightJustified(width) : text.leftJustified(width);
}

} // namespace

bool TRunComparison::AnySlower() const
{
    // Steps missing from the new side carry the slower flag too, so this can be true while
    // Counts().slower is 0.
    return std::any_of(steps.begin(), steps.end(), [](const TStepComparison& s) { return s.slower; });
}

TComparisonCounts TRunComparison::Counts() const
{
    TComparisonCounts n;
    for (const TStepComparison& s : steps) {
        // Tested before the flags, since a missing step is also marked slower and must be counted
        // as missing only.
        if (!s.inNew) {
            ++n.missing;
            continue;
        }
        if (!s.inBase) {
            ++n.added;
            continue;
        }
        ++n.compared;
        if (s.tooShort)
            ++n.tooShort;
        else if (s.slower)
            ++n.slower;
        else if (s.faster)
            ++n.faster;
        else
            ++n.within;
    }
    return n;
}

double StepRatio(double baseMs, double newMs)
{
    if (baseMs > 0)
        return newMs / baseMs;
    return newMs > 0 ? newMs / kRecordResolutionMs : 1.0;
}

TRunComparison CompareRunSets(const std::vector<TRunRecord>& base, const std::vector<TRunRecord>& fresh,
                              double threshold, double minMs)
{
    const TSide b = collect(base);
    const TSide n = collect(fresh);
    std::vector<TStepKey> order = b.order;
    // Steps only the new side has follow the base's, in the order they first came.
    for (const TStepKey& key : n.order)
        if (!b.averages.count(key))
            order.push_back(key);
    TRunComparison c;
    for (const TStepKey& key : order) {
        TStepComparison s;
        s.test = key.first;
        s.step = key.second;
        const auto bi = b.averages.find(key);
        const auto ni = n.averages.find(key);
        s.inBase = bi != b.averages.end();
        s.inNew = ni != n.averages.end();
        s.figure = s.inBase ? b.figures.at(key) : n.figures.at(key);
        if (s.inBase)
            s.baseMs = median(bi->second);
        if (s.inNew)
            s.newMs = median(ni->second);
        if (s.inBase && s.inNew) {
            s.ratio = StepRatio(s.baseMs, s.newMs);
            // The longer side decides: with a minimum of 1 ms, a step going from 0.4 to 3 ms still
            // counts.
            s.tooShort = s.figure == TComparedFigure::StepMs && std::max(s.baseMs, s.newMs) < minMs;
            const bool higher = s.ratio > threshold;
            // The same as ratio < 1 / threshold. At 1.25, a step going from 10 to 12.6 ms is
            // higher (1.26), and one going to 7.9 ms is lower (0.79 * 1.25 = 0.9875). A threshold
            // of at least 1 keeps both from holding at once.
            const bool lower = s.ratio * threshold < 1;
            const bool higherIsBetter = s.figure == TComparedFigure::Throughput;
            // For a throughput the two swap: 1000 falling to 700 per second gives 0.7 * 1.25 =
            // 0.875, which is slower.
            s.slower = (higherIsBetter ? lower : higher) && !s.tooShort;
            s.faster = (higherIsBetter ? higher : lower) && !s.tooShort;
        } else {
            // A step the new runs did not reach cannot be shown to be as fast as before.
            s.slower = s.inBase;
        }
        c.steps.push_back(std::move(s));
    }
    return c;
}

// The threshold is only printed here, the verdicts being settled already, so it must be the one
// CompareRunSets was given. A faster step reads "ok".
QString ComparisonTable(const TRunComparison& comparison, double threshold)
{
    std::vector<QStringList> rows;
    rows.push_back({QStringLiteral("test"), QStringLiteral("step"), QStringLiteral("base ms"), QStringLiteral("new ms"),
                    QStringLiteral("ratio"), QStringLiteral("verdict")});
    for (const TStepComparison& s : comparison.steps) {
        QString ratio = QStringLiteral("-");
        QString verdict;
        if (s.inBase && s.inNew) {
            ratio = std::isinf(s.ratio) ? QStringLiteral("inf") : QString::number(s.ratio, 'f', 2);
            const QString limit = QString::number(threshold, 'f', 2);
            verdict = !s.slower ? (s.tooShort ? QStringLiteral("ok (too short to count)") : QStringLiteral("ok"))
                      : s.figure == TComparedFigure::Throughput ? QStringLiteral("SLOWER (< 1/%1)").arg(limit)
                                                                : QStringLiteral("SLOWER (> %1)").arg(limit);
        } else {
            verdict = s.inBase ? QStringLiteral("MISSING in new") : QStringLiteral("new step");
        }
        rows.push_back({nameCell(s.test), nameCell(s.step), s.inBase ? figure(s.baseMs) : QStringLiteral("-"),
                        s.inNew ? figure(s.newMs) : QStringLiteral("-"), ratio, verdict});
    }
    std::vector<qsizetype> widths(6, 0);
    for (const QStringList& row : rows)
        for (int i = 0; i < 6; ++i)
            widths[size_t(i)] = std::max(widths[size_t(i)], row[i].size());
    QString out;
    for (const QStringList& row : rows) {
        QStringList cells;
        // Columns 2 to 4 hold the numbers and are aligned right.
        for (int i = 0; i < 6; ++i)
            cells << padded(row[i], widths[size_t(i)], i >= 2 && i <= 4);
        // Trimming drops the blanks that pad the verdict at the line's end.
        out += cells.join(QStringLiteral("  ")).trimmed() + u'\n';
    }
    return out;
}

QString ComparisonSummary(const TRunComparison& comparison)
{
    const TComparisonCounts n = comparison.Counts();
    return QStringLiteral("Steps compared: %1, slower: %2, faster: %3, within the threshold: %4, too short to count: "
                          "%5, missing in new: %6, new: %7.\n")
        .arg(n.compared)
        .arg(n.slower)
        .arg(n.faster)
        .arg(n.within)
        .arg(n.tooShort)
        .arg(n.missing)
        .arg(n.added);
}
