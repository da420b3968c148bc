/*
 * Turns the figures of clients runs into one of three line charts and writes the texts that go
 * with them: title, note, legend entries and tool tips. Build clears the list of lines and hands
 * it to one builder, which measures the figures, adds empty series, makes the axes and only then
 * fills in the points, since a point of 0 on a log scale needs the foot of an axis already made.
 * The position of a run or sweep in the figures is the key that ties everything together: it picks
 * the colour, the legend entry and, through the index of the hovered line, the tool tip. Tool tips
 * read the stored figures rather than the drawn points, so they tell the recorded number even
 * where the chart had to move it.
 */
#include "window/compare/ClientsCharts.h"

#include "jobs/TestTable.h"
#include "rtl/Format.h"
#include "window/compare/CompareChart.h"

#include <QCategoryAxis>
#include <QChart>
#include <QCursor>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPen>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace {

// The least latency the log scale shows, in ms: the record's resolution of a microsecond. A throughput of 0
// on a log scale is drawn at the foot of its axis.
constexpr double kLeastLatencyMs = 0.001;
// A run's seconds are marked with a point each up to this many; past it the line alone reads better.
constexpr int kMostMarkedSeconds = 60;
constexpr double kLineWidth = 2;
constexpr double kMarkerSize = 6;

QString count(double n) { return FormatFloat(QStringLiteral("#,#0"), n); }

QString msText(double ms)
{
    // Fewer decimals as the figure grows: 0.5 gives 0.500, 12.3 gives 12.30, and from 100 on one
    // decimal is left.
    return ms >= 100 ? FormatFloat(QStringLiteral("#,#0.0"), ms) : QString::number(ms, 'f', ms >= 1 ? 2 : 3);
}

// The first few names and how many more there are: a note stays a few lines however many runs are ticked.
QString someOf(const QStringList& names)
{
    constexpr qsizetype kMostNamed = 4;
    // Four names or fewer are listed whole; of six, the first four are named, followed by "and 2
    // more".
    if (names.size() <= kMostNamed)
        return names.join(QStringLiteral("; "));
    return QStringLiteral("%1 and %2 more")
        .arg(names.mid(0, kMostNamed).join(QStringLiteral("; ")))
        .arg(names.size() - kMostNamed);
}

// The run must have a record with clients figures: both pointers are followed here without a
// check.
QString runText(const TClientsRun& run)
{
    // A stopped run's figures are of the time it ran, which its line shows short.
    return QStringLiteral("%1: %2 %3, %4%5")
        .arg(run.label)
        .arg(run.clients)
        .arg(run.clients == 1 ? QStringLiteral("client") : QStringLiteral("clients"), run.workload,
             run.record->clients->stopped ? QStringLiteral(", stopped") : QString());
}

QString sweepText(const TClientsSweep& sweep)
{
    QStringList counts;
    for (const TSweepPoint& p : sweep.points)
        counts << QString::number(p.clients);
    return QStringLiteral("%1: %2 clients").arg(sweep.label, counts.join(QStringLiteral(", ")));
}

// A colour per run, as the bars have; past the colours' count the lines come again dashed, then dotted.
QPen linePen(int index, Qt::PenStyle style = Qt::SolidLine)
{
    // Only the colour of the brush is used. Its fill pattern, which tells bars with the same
    // colour apart, has no use on a line, so the pen style takes that part.
    QPen pen(CompareRunBrush(index).color(), kLineWidth);
    const Qt::PenStyle again[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine};
    // A style other than solid is taken as given; solid leaves the choice to the index. Indexes 0
    // to 11 are solid, 12 to 23 dashed, 24 to 35 dotted, 36 to 47 dash-dotted, and 48 is solid
    // again. The 12 has to equal the number of colours CompareRunBrush goes through, or two lines
    // could get the same colour and style.
    pen.setStyle(style != Qt::SolidLine ? style : again[(index / 12) % 4]);
    return pen;
}

QLineSeries* addLine(QChart* chart, const QString& name, const QPen& pen, bool points)
{
    auto* line = new QLineSeries(chart);
    line->setName(name);
    line->setPen(pen);
    line->setPointsVisible(points);
    line->setMarkerSize(kMarkerSize);
    // The series joins the chart while still empty. It has to be in the chart before an axis can
    // be attached to it; the builders set its points at the end with replace().
    chart->addSeries(line);
    return line;
}

// The step between ticks of whole numbers up to `top`, about ten of them: 1, 2 or 5 times a power of ten.
double wholeStep(double top)
{
    // At least 1, so that ticks never fall between whole numbers and the logarithm below is of a
    // positive number, also when top is 0.
    const double rough = std::max(1.0, top / 10);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // For a top of 37 rough is 3.7 and power 1, so the step is 5; for 300 rough is 30 and power
    // 10, so it is 50. A rough step above 5 times the power leaves the loop: a top of 60 has rough
    // 6 and gets 10.
    for (const double m : {1.0, 2.0, 5.0})
        if (m * power >= rough)
            return m * power;
    return 10 * power;
}

// A value axis over 0 to `top`, or a log axis over the powers of ten around least and top; its range.
std::pair<double, double> addValueAxis(QChart* chart, Qt::Alignment side, const QString& title, double least,
                                       double top, bool logScale, const std::vector<QLineSeries*>& lines)
{
    QAbstractAxis* axis = nullptr;
    std::pair<double, double> range;
    if (logScale) {
        auto* y = new QLogValueAxis(chart);
        y->setBase(10);
        // Rounds outwards to whole powers of ten: figures from 35 to 4200 give an axis from 10 to
        // 10000. A least of 0 means that no figure was above 0, and the axis then starts at 1, as
        // 0 has no logarithm.
        const double low = std::pow(10.0, std::floor(std::log10(least > 0 ? least : 1.0)));
        double high = std::pow(10.0, std::ceil(std::log10(std::max(top, low))));
        // When all figures are the same power of ten, say 100, both ends come out as 100; the
        // upper one moves to 1000 so that the axis has a height.
        if (high <= low)
            high = low * 10;
        // A hair wider than the powers of ten, so that rounding never drops the label at either end.
        y->setRange(low * (1 - 1e-9), high * (1 + 1e-9));
        y->setLabelFormat(low >= 1 ? QStringLiteral("%.0f") : QStringLiteral("%g"));
        // One minor tick for each of the multiples 2 to 9 between two powers of ten.
        y->setMinorTickCount(8);
        y->setMinorGridLineColor(QColor(235, 235, 235));
        y->setTitleText(QStringLiteral("%1 (log scale)").arg(title));
        axis = y;
        // The exact powers are returned, not the slightly wider range set on the axis, so a point
        // placed at the returned low lies just inside the plot.
        range = {low, high};
    } else {
        auto* y = new QValueAxis(chart);
        // Leaves 5% of room above the highest point. With nothing above 0 the axis runs to 1, as a
        // range from 0 to 0 could not be drawn.
        y->setRange(0, top > 0 ? top * 1.05 : 1);
        // Moves the ends of the range to round numbers, so the label format and the returned range
        // below are read back from the axis after this call.
        y->applyNiceNumbers();
        y->setLabelFormat(y->max() >= 10 ? QStringLiteral("%.0f") : QStringLiteral("%g"));
        y->setTitleText(title);
        axis = y;
        range = {y->min(), y->max()};
    }
    // The grid is the first axis's: a second one's lines would cross it at other heights.
    if (side == Qt::AlignRight) {
        axis->setGridLineVisible(false);
        axis->setMinorGridLineVisible(false);
    }
    // The axis must belong to the chart before a series can be attached to it.
    chart->addAxis(axis, side);
    for (QLineSeries* line : lines)
        line->attachAxis(axis);
    return range;
}

// A figure as the chart draws it: a record from elsewhere may hold any number, and none beyond the bar
// chart's ceiling (or none at all) reaches an axis.
double drawn(double v, double lowest = 0) { return ChartMs(v, lowest); }

// On a log scale a figure below the axis is drawn at its foot.
double onAxis(double v, double low, bool logScale) { return logScale ? std::max(drawn(v), low) : drawn(v); }

// Expects lines to be empty, since lines[r] is taken below as the line of run r.
void buildThroughput(QChart* chart, const TClientsFigures& f, bool logScale, std::vector<QLineSeries*>& lines)
{
    // The first pass finds the length of the longest run and the extent of the figures over all
    // runs, so that they share the same axes.
    size_t seconds = 0;
    double top = 0, least = 0;
    for (const TClientsRun& run : f.runs) {
        seconds = std::max(seconds, run.PerSecond().size());
        for (int64_t n : run.PerSecond()) {
            const double v = drawn(double(n));
            top = std::max(top, v);
            // Seconds without a transaction do not count towards the least, which would otherwise
            // leave the log axis without a positive start. Here 0 stands for "none found yet".
            if (v > 0 && (least == 0 || v < least))
                least = v;
        }
    }
    // The longest run decides about the markers for all the lines, so that they look alike.
    for (size_t r = 0; r < f.runs.size(); ++r)
        lines.push_back(addLine(chart, f.runs[r].label, linePen(int(r)), seconds <= size_t(kMostMarkedSeconds)));

    auto* x = new QValueAxis(chart);
    // Half a second of room on both sides keeps the first and last points off the edges: 30
    // seconds give 0.5 to 30.5. Without any seconds the range is 0.5 to 1.5.
    x->setRange(0.5, double(std::max<size_t>(seconds, 1)) + 0.5);
    x->setTickType(QValueAxis::TicksDynamic);
    // Ticks are counted from 0 and not from the start of the range at 0.5, so they fall on whole
    // seconds: 5, 10, 15 and so on for 30 seconds.
    x->setTickAnchor(0);
    x->setTickInterval(wholeStep(double(seconds)));
    x->setLabelFormat(QStringLiteral("%.0f"));
    x->setTitleText(QStringLiteral("second of the counted time"));
    chart->addAxis(x, Qt::AlignBottom);
    for (QLineSeries* line : lines)
        line->attachAxis(x);
    const double low =
        addValueAxis(chart, Qt::AlignLeft, QStringLiteral("transactions/s"), least, top, logScale, lines).first;

    // The transactions ending in the first second stand at its end, at 1.
    for (size_t r = 0; r < f.runs.size(); ++r) {
        QList<QPointF> points;
        const std::vector<int64_t>& perSecond = f.runs[r].PerSecond();
        for (size_t s = 0; s < perSecond.size(); ++s)
            points.append(QPointF(double(s + 1), onAxis(double(perSecond[s]), low, logScale)));
        lines[r]->replace(points);
    }
}

void buildLatency(QChart* chart, const TClientsFigures& f, std::vector<QLineSeries*>& lines)
{
    double top = 0, least = 0;
    for (const TClientsRun& run : f.runs)
        for (double v : run.latencyMs) {
            const double ms = drawn(v, kLeastLatencyMs);
            top = std::max(top, ms);
            // The floor passed to drawn() keeps the figures above 0, so a least of 0 can only mean
            // the first figure.
            least = least == 0 ? ms : std::min(least, ms);
        }
    for (size_t r = 0; r < f.runs.size(); ++r)
        lines.push_back(addLine(chart, f.runs[r].label, linePen(int(r)), true));

    const std::vector<TLatencyMark>& marks = LatencyMarks();
    auto* x = new QCategoryAxis(chart);
    // Puts a label at the value of its category, right under the points, instead of in the middle
    // between two category ends.
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // The values have to rise: QCategoryAxis ignores a category that does not end above the one
    // before it.
    for (size_t m = 0; m < marks.size(); ++m)
        x->append(QLatin1String(marks[m].name), double(m));
    // Room of 0.3 on both sides: six marks stand at 0 to 5 on an axis from -0.3 to 5.3.
    x->setRange(-0.3, double(marks.size()) - 0.7);
    x->setTitleText(QStringLiteral("percentile"));
    chart->addAxis(x, Qt::AlignBottom);
    for (QLineSeries* line : lines)
        line->attachAxis(x);
    // The returned range is not needed: the points below go through the same floor as the least
    // figure, so none lies under the axis.
    addValueAxis(chart, Qt::AlignLeft, QStringLiteral("ms"), least, top, true, lines);

    for (size_t r = 0; r < f.runs.size(); ++r) {
        QList<QPointF> points;
        // A run's latencyMs must hold a figure for every mark, in the order of LatencyMarks().
        for (size_t m = 0; m < marks.size(); ++m)
            points.append(QPointF(double(m), drawn(f.runs[r].latencyMs[m], kLeastLatencyMs)));
        lines[r]->replace(points);
    }
}

void buildSweep(QChart* chart, const TClientsFigures& f, bool logScale, std::vector<QLineSeries*>& lines)
{
    int fewest = 0, most = 0;
    double topThroughput = 0, leastThroughput = 0, topP99 = 0, leastP99 = 0;
    // Keeps the smallest figure above 0, with 0 in `at` meaning none so far.
    const auto least = [](double& at, double v) {
        if (v > 0 && (at == 0 || v < at))
            at = v;
    };
    for (const TClientsSweep& s : f.sweeps)
        for (const TSweepPoint& p : s.points) {
            fewest = fewest == 0 ? p.clients : std::min(fewest, p.clients);
            most = std::max(most, p.clients);
            topThroughput = std::max(topThroughput, drawn(p.throughput));
            topP99 = std::max(topP99, drawn(p.p99Ms));
            least(leastThroughput, drawn(p.throughput));
            least(leastP99, drawn(p.p99Ms));
        }
    // Kept apart because the two kinds hang on different vertical axes. The common list takes them
    // in turns, throughput at 2s and p99 at 2s + 1, and ClientsPointToolTip relies on that order
    // to get from a line back to its sweep.
    std::vector<QLineSeries*> throughput, p99;
    for (size_t s = 0; s < f.sweeps.size(); ++s) {
        throughput.push_back(addLine(chart, f.sweeps[s].label, linePen(int(s), Qt::SolidLine), true));
        p99.push_back(addLine(chart, f.sweeps[s].label, linePen(int(s), Qt::DashLine), true));
        lines.push_back(throughput.back());
        lines.push_back(p99.back());
    }

    // Clients on a log scale of base 2: 1, 2, 4, 8, ... stand evenly apart, and the points at the ends stand
    // inside the plot.
    auto* x = new QLogValueAxis(chart);
    x->setBase(2);
    // Room by a factor of 1.25, which is the same distance at both ends of a log scale: 1 to 64
    // clients give 0.8 to 80. The lower bounds of 1 and 2 keep the range positive and not empty
    // when there is no sweep at all.
    x->setRange(std::max(fewest, 1) / 1.25, std::max(most, 2) * 1.25);
    x->setLabelFormat(QStringLiteral("%.0f"));
    x->setMinorTickCount(-1);
    x->setTitleText(QStringLiteral("clients (log scale)"));
    chart->addAxis(x, Qt::AlignBottom);
    for (QLineSeries* line : lines)
        line->attachAxis(x);
    const double lowThroughput = addValueAxis(chart, Qt::AlignLeft, QStringLiteral("transactions/s"), leastThroughput,
                                              topThroughput, logScale, throughput)
                                     .first;
    const double lowP99 =
        addValueAxis(chart, Qt::AlignRight, QStringLiteral("p99 ms"), leastP99, topP99, logScale, p99).first;
    for (size_t s = 0; s < f.sweeps.size(); ++s) {
        QList<QPointF> a, b;
        for (const TSweepPoint& p : f.sweeps[s].points) {
            // Each figure is raised to the foot of its own axis, as the two axes may start at
            // different powers of ten.
            a.append(QPointF(p.clients, onAxis(p.throughput, lowThroughput, logScale)));
            b.append(QPointF(p.clients, onAxis(p.p99Ms, lowP99, logScale)));
        }
        throughput[s]->replace(a);
        p99[s]->replace(b);
    }
}

} // namespace

QString ClientsSweepHint()
{
    return QStringLiteral("A sweep is runs of one engine and workload with different numbers of clients.");
}

bool HasClientsCharts(const QString& test)
{
    const TTest* clients = FindTest(QStringLiteral("clients"));
    // Compares with the title of the test, not with the key it is looked up by; if the test is not
    // found, there are no such charts.
    return clients && test == QLatin1String(clients->Title);
}

QString ClientsChartName(TClientsChart chart)
{
    switch (chart) {
    case TClientsChart::ThroughputOverTime:
        return QStringLiteral("Throughput over time");
    case TClientsChart::LatencyPercentiles:
        return QStringLiteral("Latency percentiles");
    case TClientsChart::Sweep:
        return QStringLiteral("Clients sweep");
    }
    return QString();
}

QString ClientsChartTitle(const QString& test, const TClientsFigures& f, TClientsChart chart)
{
    // Comes before the choice of chart, so that without any runs the sweep chart gives this reason
    // too and not that the runs form no sweep.
    if (f.runs.empty())
        return QStringLiteral("%1: none of the ticked runs holds clients figures").arg(test);
    switch (chart) {
    case TClientsChart::ThroughputOverTime:
        return QStringLiteral("%1: transactions per second over the counted time").arg(test);
    case TClientsChart::LatencyPercentiles:
        return QStringLiteral("%1: latency percentiles of each run").arg(test);
    case TClientsChart::Sweep:
        if (f.sweeps.empty())
            return QStringLiteral("%1: the ticked runs form no sweep. %2").arg(test, ClientsSweepHint());
        return QStringLiteral("%1: throughput (solid lines) and p99 latency (dashed lines) against clients").arg(test);
    }
    return QString();
}

QString ClientsChartNote(const TClientsFigures& f, TClientsChart chart)
{
    QStringList lines;
    if (!f.leftOut.isEmpty())
        lines << QStringLiteral("Not drawn, older records without clients figures: %1.").arg(someOf(f.leftOut));
    if (!f.withoutCounted.isEmpty())
        lines << QStringLiteral("Not drawn, no transaction counted: %1.").arg(someOf(f.withoutCounted));
    // With no sweep at all the title already says so, and naming every run here would only repeat
    // it.
    if (chart == TClientsChart::Sweep && !f.sweeps.empty() && !f.unswept.empty()) {
        QStringList runs;
        for (size_t i : f.unswept)
            runs << runText(f.runs[i]);
        lines << QStringLiteral("In no sweep: %1.").arg(someOf(runs));
    }
    return lines.join(u'\n');
}

// The entries follow the order of the runs or sweeps, the same index that linePen gets, so their
// colours match the lines. A sweep has one entry for its two lines.
std::vector<TChartLegend::TEntry> ClientsLegendEntries(const TClientsFigures& f, TClientsChart chart)
{
    std::vector<TChartLegend::TEntry> entries;
    if (chart == TClientsChart::Sweep) {
        for (size_t s = 0; s < f.sweeps.size(); ++s) {
            QStringList runs;
            for (const TSweepPoint& p : f.sweeps[s].points)
                runs << runText(f.runs[p.run]);
            // The tool tip lists the runs behind the sweep, one per line, found through the index
            // each point keeps into f.runs.
            entries.push_back({sweepText(f.sweeps[s]), CompareRunBrush(int(s)), runs.join(u'\n')});
        }
        return entries;
    }
    for (size_t r = 0; r < f.runs.size(); ++r) {
        const TClientsRun& run = f.runs[r];
        entries.push_back({runText(run), CompareRunBrush(int(r)), CompareRunDetails({run.label, run.record, {}})});
    }
    return entries;
}

// `line` is an index into Lines() of the chart built from the same figures. The point comes from
// anywhere along the line, so each chart looks for the recorded point closest to it.
QString ClientsPointToolTip(const TClientsFigures& f, TClientsChart chart, int line, const QPointF& at)
{
    if (line < 0)
        return QString();
    switch (chart) {
    case TClientsChart::ThroughputOverTime: {
        // A run without seconds has to leave here: the clamp below would get an upper bound of 0
        // under its lower bound of 1, which std::clamp does not allow.
        if (size_t(line) >= f.runs.size() || f.runs[size_t(line)].PerSecond().empty())
            return QString();
        const TClientsRun& run = f.runs[size_t(line)];
        const int last = int(run.PerSecond().size());
        // The points stand at 1, 2, 3 and so on: an x of 3.4 is second 3, held at index 2. The
        // clamp catches positions in the room beside the first and last points.
        const int second = std::clamp(int(std::lround(at.x())), 1, last);
        return QStringLiteral("%1\nSecond %2: %3 transactions")
            .arg(runText(run))
            .arg(second)
            .arg(count(double(run.PerSecond()[size_t(second - 1)])));
    }
    case TClientsChart::LatencyPercentiles: {
        if (size_t(line) >= f.runs.size())
            return QString();
        const TClientsRun& run = f.runs[size_t(line)];
        // The marks stand at 0, 1, 2 and so on, so the rounded x is the index itself: 2.6 gives
        // mark 3.
        const size_t m = size_t(std::clamp(int(std::lround(at.x())), 0, int(LatencyMarks().size()) - 1));
        return QStringLiteral("%1\n%2: %3 ms")
            .arg(runText(run), QLatin1String(LatencyMarks()[m].name), msText(run.latencyMs[m]));
    }
    case TClientsChart::Sweep: {
        if (size_t(line / 2) >= f.sweeps.size())
            return QString();
        const TClientsSweep& sweep = f.sweeps[size_t(line / 2)];
        // The point nearest on the log scale of the clients.
        const double x = std::log2(std::max(at.x(), 1e-9));
        // Needs a sweep with at least one point. Distances are compared as logarithms, as they
        // look on the chart: between 2 and 8 clients an x of 4.5 goes to 8, though 2 is nearer by
        // plain difference. At equal distance the earlier point stays.
        const TSweepPoint* nearest = &sweep.points.front();
        for (const TSweepPoint& p : sweep.points)
            if (std::abs(std::log2(p.clients) - x) < std::abs(std::log2(nearest->clients) - x))
                nearest = &p;
        const TClientsRun& run = f.runs[nearest->run];
        return QStringLiteral("%1\n%2 clients: %3 transactions/s, p99 %4 ms\n%5")
            .arg(sweep.label)
            .arg(nearest->clients)
            .arg(count(nearest->throughput), msText(nearest->p99Ms), run.label);
    }
    }
    return QString();
}

QChart* TClientsCharts::Build(const TClientsFigures& figures, TClientsChart chart, bool logScale, QWidget* view)
{
    QChart* c = NewCompareChart(); // as the bar chart
    // The builders append to this list and index it from 0, so it must be empty before they run.
    // The old pointers are only dropped here, not deleted, as a series belongs to its chart.
    lines_.clear();
    switch (chart) {
    case TClientsChart::ThroughputOverTime:
        buildThroughput(c, figures, logScale, lines_);
        break;
    case TClientsChart::LatencyPercentiles:
        buildLatency(c, figures, lines_);
        break;
    case TClientsChart::Sweep:
        buildSweep(c, figures, logScale, lines_);
        break;
    }
    // The texts are made when the mouse comes, from the figures the chart was made of.
    figures_ = figures;
    chart_ = chart;
    // The chart is the context of the connections, so they end with it. The lambda holds `this`
    // and view, which therefore have to live, at the same address, as long as the chart can report
    // a hover; i is copied and stays the line's index in Lines().
    for (int i = 0; i < int(lines_.size()); ++i)
        QObject::connect(
            lines_[size_t(i)], &QLineSeries::hovered, c, [this, i, view](const QPointF& point, bool state) {
                if (state)
                    QToolTip::showText(QCursor::pos(), ClientsPointToolTip(figures_, chart_, i, point), view);
                else
                    QToolTip::hideText();
            });
    return c;
}
