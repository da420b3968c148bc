#pragma once
// The bar chart of the Compare Results window: a group of bars per step, a bar per run in each, its height
// the step's average in ms (with one standard deviation of the step's spans drawn over it each side) or its
// ratio to the chosen run's, on a linear or a log scale. The chart grows wider than its view rather than
// thinning its bars; the spread lines are placed over the bars whenever the plot moves.
#include "window/compare/CompareTexts.h"

#include <QBrush>
#include <QStringList>
#include <vector>

class QBarSeries;
class QChart;
class QGraphicsPathItem;
class QWidget;

// The brush of the run's bars and of its legend entry: a colour per run, told apart from each other and
// from the black of the spread lines; past the twelfth run the colours come again, hatched.
QBrush CompareRunBrush(int run);

// A chart of the window, empty: its title and legend are widgets of their own, so it shows neither.
QChart* NewCompareChart();

class TCompareChart {
public:
    // Makes the chart of the figures anew, its bars relative to a run when `ratios` are given (one per run
    // and category, see RelativeFigures) and in ms otherwise. The caller takes the chart; what its placing
    // needs is kept here, so that the figures may change before the next chart is made.
    QChart* Build(const TCompareFigures& figures, const TCompareRatios* ratios, bool logScale);

    // Forgets the chart, which its view has dropped for another: nothing is placed on it any more.
    void Clear();

    QChart* Chart() const { return chart_; }
    QBarSeries* Bars() const { return bars_; }
    // The spread over each bar whose step has several spans: a vertical line with a cap at each end.
    const std::vector<QGraphicsPathItem*>& ErrorBars() const { return errorBars_; }

    // Makes the view of the chart as wide as its bars need (a scroll area shows what the window has room
    // for) and keeps few bars from growing into blocks.
    void FitWidth(QWidget* view) const;
    // Places the spread lines over their bars, and the line at 1.00 of relative bars, where the plot is now.
    void PlaceErrorBars() const;

private:
    // A spread line and what places it: its bar, and the step's average and standard deviation.
    struct TSpread {
        int run = 0;
        int category = 0;
        double averageMs = 0;
        double spreadMs = 0;
    };

    QChart* chart_ = nullptr;
    QBarSeries* bars_ = nullptr;
    QStringList categories_;
    int runs_ = 0;
    bool logScale_ = false;
    std::vector<QGraphicsPathItem*> errorBars_;
    std::vector<TSpread> spreads_;         // one per error bar
    QGraphicsPathItem* oneLine_ = nullptr; // the line at 1.00 while the bars are relative
    double axisLow_ = 0, axisHigh_ = 1;    // the range of the chart's vertical axis
};
