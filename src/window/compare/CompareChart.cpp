#include "window/compare/CompareChart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QGraphicsPathItem>
#include <QLogValueAxis>
#include <QPen>
#include <QValueAxis>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

// The least height a bar has on the log scale, where nothing can be 0 ms, and the least ratio it shows.
constexpr double kLogFloorMs = 0.1;
constexpr double kLogFloorRatio = 0.001;
// The narrowest and the widest bar, in pixels, and the share of a step's room its bars take together: with
// many steps or runs the chart grows wider than the window and scrolls, rather than thinning its bars.
constexpr double kLeastBarPx = 12;
constexpr double kWidestBarPx = 56;
constexpr double kBarShare = 0.8;

const QColor kRunColours[] = {{0x1f, 0x77, 0xb4}, {0xff, 0x7f, 0x0e}, {0x2c, 0xa0, 0x2c}, {0xd6, 0x27, 0x28},
                              {0x94, 0x67, 0xbd}, {0x8c, 0x56, 0x4b}, {0xe3, 0x77, 0xc2}, {0x7f, 0x7f, 0x7f},
                              {0xbc, 0xbd, 0x22}, {0x17, 0xbe, 0xcf}, {0xae, 0xc7, 0xe8}, {0xff, 0xbb, 0x78}};
constexpr int kColourCount = int(sizeof(kRunColours) / sizeof(kRunColours[0]));

// The heights the bars reach: the top of the highest spread, and the lowest bar above 0.
struct TBarReach {
    double top = 0;
    double least = 0;
};

// A bar set per run, each bar at least `floor` high.
QBarSeries* makeBars(QChart* chart, const TCompareFigures& figures, const TCompareRatios* ratios, double floor,
                     TBarReach& reach)
{
    auto* bars = new QBarSeries(chart);
    bars->setBarWidth(kBarShare);
    for (size_t r = 0; r < figures.runs.size(); ++r) {
        const TCompareRun& run = figures.runs[r];
        auto* set = new QBarSet(run.label);
        const QBrush brush = CompareRunBrush(int(r));
        set->setBrush(brush);
        set->setPen(QPen(brush.color().darker(140), 1));
        for (size_t c = 0; c < run.steps.size(); ++c) {
            const std::optional<TStepStats>& s = run.steps[c];
            double v = 0, high = 0;
            if (ratios) {
                if ((*ratios)[r][c])
                    v = high = ChartMs(*(*ratios)[r][c], 0);
            } else if (s) {
                v = ChartMs(s->averageMs, 0);
                high = ChartMs(v + (s->count > 1 ? ChartMs(s->stddevMs, 0) : 0), 0);
            }
            *set << std::max(v, floor);
            reach.top = std::max(reach.top, high);
            if (v > 0 && (reach.least == 0 || v < reach.least))
                reach.least = v;
        }
        bars->append(set);
    }
    chart->addSeries(bars);
    return bars;
}

void addCategoryAxis(QChart* chart, QBarSeries* bars, const QStringList& categories)
{
    auto* x = new QBarCategoryAxis(chart);
    x->append(categories);
    chart->addAxis(x, Qt::AlignBottom);
    bars->attachAxis(x);
    if (categories.size() > 8) {
        // Many groups (the 25 queries): upright labels in a smaller font, so every one shows whole.
        x->setLabelsAngle(-90);
        QFont small = x->labelsFont();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        x->setLabelsFont(small);
        x->setTruncateLabels(false);
    }
}

// The vertical axis over the bars' reach; gives its range.
std::pair<double, double> addValueAxis(QChart* chart, QBarSeries* bars, const TBarReach& reach, double floor,
                                       bool relative, bool logScale)
{
    const QString unit = relative ? QStringLiteral("ratio to the chosen run") : QStringLiteral("ms");
    if (logScale) {
        auto* y = new QLogValueAxis(chart);
        y->setBase(10);
        y->setLabelFormat(QStringLiteral("%g"));
        const double low = std::pow(10.0, std::floor(std::log10(reach.least > 0 ? std::max(reach.least, floor) : 1.0)));
        y->setRange(std::min(low, relative ? 0.1 : 1.0),
                    std::pow(10.0, std::ceil(std::log10(std::max(reach.top, 10.0)))));
        y->setTitleText(QStringLiteral("%1 (log scale)").arg(unit));
        chart->addAxis(y, Qt::AlignLeft);
        bars->attachAxis(y);
        return {y->min(), y->max()};
    }
    auto* y = new QValueAxis(chart);
    y->setRange(0, reach.top > 0 ? reach.top * 1.05 : 1);
    y->applyNiceNumbers();
    y->setLabelFormat(relative ? QStringLiteral("%.2f") : QStringLiteral("%g"));
    y->setTitleText(unit);
    chart->addAxis(y, Qt::AlignLeft);
    bars->attachAxis(y);
    return {y->min(), y->max()};
}

QGraphicsPathItem* newSpreadLine(QChart* chart)
{
    auto* item = new QGraphicsPathItem(chart);
    // A thin dark line over the bar, which keeps its colour on both sides of it.
    QPen pen(QColor(20, 20, 20), 1);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    item->setPen(pen);
    item->setZValue(10);
    return item;
}

// A line with a cap at each end, the caps `cap` pixels each side of it.
QPainterPath cappedLine(const QPointF& bottom, const QPointF& top, double cap)
{
    QPainterPath path;
    path.moveTo(bottom);
    path.lineTo(top);
    path.moveTo(top.x() - cap, top.y());
    path.lineTo(top.x() + cap, top.y());
    path.moveTo(bottom.x() - cap, bottom.y());
    path.lineTo(bottom.x() + cap, bottom.y());
    return path;
}

} // namespace

QBrush CompareRunBrush(int run)
{
    const Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::BDiagPattern, Qt::FDiagPattern, Qt::DiagCrossPattern};
    return QBrush(kRunColours[run % kColourCount], styles[(run / kColourCount) % 4]);
}

QChart* TCompareChart::Build(const TCompareFigures& figures, const TCompareRatios* ratios, bool logScale)
{
    const bool relative = ratios != nullptr;
    QChart* chart = NewCompareChart();
    const double floor = !logScale ? 0.0 : relative ? kLogFloorRatio : kLogFloorMs;
    TBarReach reach;
    QBarSeries* bars = makeBars(chart, figures, ratios, floor, reach);
    addCategoryAxis(chart, bars, figures.categories);
    std::tie(axisLow_, axisHigh_) = addValueAxis(chart, bars, reach, floor, relative, logScale);

    // The spread over each bar whose step has several spans: one standard deviation each side of the bar. A
    // ratio has no spread of its own: while the bars are relative none is drawn, and a line stands at 1.00.
    errorBars_.clear();
    spreads_.clear();
    oneLine_ = nullptr;
    for (int r = 0; r < int(figures.runs.size()) && !relative; ++r)
        for (int c = 0; c < figures.categories.size(); ++c) {
            const std::optional<TStepStats>& s = figures.runs[size_t(r)].steps[size_t(c)];
            if (!s || s->count < 2)
                continue;
            errorBars_.push_back(newSpreadLine(chart));
            spreads_.push_back({r, c, ChartMs(s->averageMs, 0), ChartMs(s->stddevMs, 0)});
        }
    if (relative) {
        oneLine_ = new QGraphicsPathItem(chart);
        oneLine_->setPen(QPen(QColor(60, 60, 60), 1, Qt::DashLine));
        oneLine_->setZValue(10);
    }
    chart_ = chart;
    bars_ = bars;
    categories_ = figures.categories;
    runs_ = int(figures.runs.size());
    logScale_ = logScale;
    return chart;
}

void TCompareChart::Clear()
{
    chart_ = nullptr;
    bars_ = nullptr;
    errorBars_.clear();
    spreads_.clear();
    oneLine_ = nullptr;
    categories_.clear();
    runs_ = 0;
}

void TCompareChart::FitWidth(QWidget* view) const
{
    if (!chart_ || !bars_)
        return;
    const int groups = int(categories_.size());
    const int n = runs_;
    if (groups == 0 || n == 0) {
        view->setMinimumWidth(0);
        return;
    }
    // The room of a step: its bars at their narrowest, or its label when that lies across.
    const auto* x = qobject_cast<QBarCategoryAxis*>(chart_->axes(Qt::Horizontal).value(0));
    double label = 0;
    if (x) {
        const QFontMetrics fm(x->labelsFont());
        if (x->labelsAngle() != 0) {
            label = fm.height() * 1.4;
        } else {
            for (const QString& c : categories_)
                label = std::max(label, double(fm.horizontalAdvance(c)) + 12);
        }
    }
    const double group = std::max(n * kLeastBarPx / kBarShare, label);
    // What the chart takes besides its plot (the vertical axis, its title, the margins) stays as it is
    // whatever the chart's width; before the first layout, a guess.
    const QRectF plot = chart_->plotArea();
    const double around = plot.width() > 0 ? chart_->size().width() - plot.width() : 110;
    const int need = int(std::ceil(around + groups * group));
    if (view->minimumWidth() != need)
        view->setMinimumWidth(need);
    // Few bars in a wide chart stay bars: no wider than kWidestBarPx each.
    if (plot.width() > 0) {
        const double share = std::min(kBarShare, kWidestBarPx * n / (plot.width() / groups));
        if (std::abs(bars_->barWidth() - share) > 1e-9)
            bars_->setBarWidth(share);
    }
}

void TCompareChart::PlaceErrorBars() const
{
    if (!chart_ || !bars_)
        return;
    const double n = double(runs_);
    const double width = bars_->barWidth();
    const double floorMs = logScale_ ? kLogFloorMs : 0.0;
    for (size_t i = 0; i < errorBars_.size(); ++i) {
        const TSpread& s = spreads_[i];
        const double x = s.category - width / 2 + (s.run + 0.5) * width / n;
        // Within the axis: a spread reaching past it is cut at its end.
        const double low = std::clamp(ChartMs(s.averageMs - s.spreadMs, floorMs), axisLow_, axisHigh_);
        const double high = std::clamp(ChartMs(s.averageMs + s.spreadMs, floorMs), axisLow_, axisHigh_);
        const QPointF bottom = chart_->mapToPosition(QPointF(x, low), bars_);
        const QPointF top = chart_->mapToPosition(QPointF(x, high), bars_);
        const QPointF side = chart_->mapToPosition(QPointF(x + width / n / 2, high), bars_);
        // The caps take half the bar's width: the bar shows on both sides of them.
        const double cap = std::max(1.5, std::abs(side.x() - top.x()) / 2);
        errorBars_[i]->setPath(cappedLine(bottom, top, cap));
    }
    if (oneLine_ && axisLow_ <= 1 && 1 <= axisHigh_) {
        const QRectF plot = chart_->plotArea();
        const double y = chart_->mapToPosition(QPointF(0, 1), bars_).y();
        QPainterPath path;
        path.moveTo(plot.left(), y);
        path.lineTo(plot.right(), y);
        oneLine_->setPath(path);
    }
}

QChart* NewCompareChart()
{
    auto* chart = new QChart;
    // The title and the legend are widgets of their own, in sight while the chart scrolls and with the room
    // their texts need; the chart fills its view.
    chart->legend()->setVisible(false);
    chart->setMargins(QMargins(4, 8, 12, 4));
    chart->setBackgroundRoundness(0);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    return chart;
}
