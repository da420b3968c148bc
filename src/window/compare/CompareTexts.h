#pragma once
// The texts of the Compare Results window: figures as its list, its chart and their tool tips write them,
// and names cut to the room the list gives them.
#include "results/CompareFigures.h"

#include <QString>
#include <optional>
#include <vector>

// Per run and category, each run's figure relative to the chosen run's (RelativeFigures).
using TCompareRatios = std::vector<std::vector<std::optional<double>>>;

// The greatest figure the chart draws, some thirty years: a record may hold figures no run can take (up to
// the largest double, or no number at all), and an axis, a bar or a spread line beyond this height is drawn
// at it, so that no figure on the chart is ever infinite or undefined. A ratio is held to it too.
constexpr double kChartCeilingMs = 1e12;

// The window's caption, which its messages and an exported SVG carry as their title.
QString CompareCaption();
// Milliseconds with up to three decimals, as exact as the record holds them; a figure beyond any run's
// length with six digits and its exponent.
QString CompareMsText(double ms);
// A ratio as `tarnwick compare` prints it.
QString CompareRatioText(double ratio);
// A run's total time as the list shows it: "1,234.567 sec".
QString CompareTotalText(double ms);
// The figure as the chart draws it: between the lowest and the ceiling, the lowest for what is not a number.
double ChartMs(double ms, double lowest);
// A name for the list's Test column (and the Test combo): cut with an ellipsis when longer than the column
// shows; the cell gives it whole as its tool tip.
QString ListedName(const QString& name);
// What the legend's tool tip tells of a run beyond its label.
QString CompareRunDetails(const TCompareRun& run);
// The text shown when the mouse is over the bar of that run and category: the exact figures of the run's
// step, and while the bars are relative to the run `base` (-1 when they are in ms) its ratio to that run's,
// with both figures. Empty for a bar that is not there.
QString CompareBarToolTip(const TCompareFigures& figures, const TCompareRatios& ratios, int base, int run,
                          int category);
