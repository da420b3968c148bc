#pragma once
// The charts the Compare Results window draws for runs of the Concurrent Clients Test, in place of the bar
// chart of their steps (whose one step, "Clients N", says little):
//   throughput over time  the transactions of each counted second, a line per run;
//   latency percentiles   p50, p90, p95, p99, p99.9 and max in ms on a log scale, a line per run;
//   clients sweep         for each sweep its throughput (solid, left axis) and its p99 (dashed, right axis)
//                         against the number of clients on a log scale of base 2.
// Each run (each sweep) has a colour of its own, that of its legend entry; the throughput axes take the
// window's log scale, the percentiles are always on one. The chart fills its view.
#include "results/ClientsFigures.h"
#include "window/compare/ChartLegend.h"

#include <QPointF>
#include <QString>
#include <vector>

class QChart;
class QLineSeries;
class QWidget;

// Whether the runs of the test are shown in these charts: those of the Concurrent Clients Test are.
bool HasClientsCharts(const QString& test);
// The chart's name in the window's Chart combo: "Throughput over time", "Latency percentiles", "Clients sweep".
QString ClientsChartName(TClientsChart chart);
// What a sweep is, for the window's texts.
QString ClientsSweepHint();
// The title above the chart, which says what it shows or why it is empty.
QString ClientsChartTitle(const QString& test, const TClientsFigures& figures, TClientsChart chart);
// The runs the chart leaves out and why, a line per reason; empty when it leaves out none.
QString ClientsChartNote(const TClientsFigures& figures, TClientsChart chart);
// The legend's entries: one per run, or one per sweep for the sweep chart, in the colours of their lines.
std::vector<TChartLegend::TEntry> ClientsLegendEntries(const TClientsFigures& figures, TClientsChart chart);
// The text shown when the mouse is over a line of the chart near that point (in the chart's values): the
// line's run or sweep and the figure of the point nearest to it. Empty for a line that is not there.
QString ClientsPointToolTip(const TClientsFigures& figures, TClientsChart chart, int line, const QPointF& at);

class TClientsCharts {
public:
    // Makes the chart of the figures anew; the caller takes it. The tool tips of its lines show over view.
    QChart* Build(const TClientsFigures& figures, TClientsChart chart, bool logScale, QWidget* view);

    // The lines of the chart made last: one per run, or per sweep its throughput line and then its p99 line.
    const std::vector<QLineSeries*>& Lines() const { return lines_; }
    // Forgets the chart, which its view has dropped.
    void Clear()
    {
        lines_.clear();
        figures_ = {};
    }

private:
    std::vector<QLineSeries*> lines_;
    TClientsFigures figures_; // of the chart made last, for its tool tips
    TClientsChart chart_ = TClientsChart::ThroughputOverTime;
};
