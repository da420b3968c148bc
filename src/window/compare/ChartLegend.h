#pragma once
// The legend of a chart, as a widget of its own beside the chart: one entry per series (a swatch of its
// colour and its text), in columns as wide as the widest entry and in as many rows as they take, so that
// every entry shows whole and none covers another at any width. An entry wider than the legend wraps its
// text onto more lines instead of being cut. The same layout paints the legend into an exported image.
#include <QBrush>
#include <QRect>
#include <QWidget>
#include <vector>

class TChartLegend : public QWidget {
    Q_OBJECT

public:
    struct TEntry {
        QString text;
        QBrush brush;    // the colour (and pattern) of the series
        QString toolTip; // shown when the mouse is over the entry
    };
    // Where an entry stands in the legend: its swatch and the rectangle its text takes.
    struct TPlace {
        QRect swatch;
        QRect text;
    };

    explicit TChartLegend(QWidget* parent = nullptr);

    void SetEntries(std::vector<TEntry> entries);
    const std::vector<TEntry>& Entries() const { return entries_; }
    // The entries' places in a legend of that width, in the entries' order, row by row.
    std::vector<TPlace> Layout(int width) const;
    // The entries' places as the legend stands now.
    std::vector<TPlace> Places() const { return Layout(width()); }
    // Paints the legend laid out for that width, its top left corner at the painter's origin, on white.
    void Paint(QPainter& painter, int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The layout's rows and the legend's height for that width.
    std::vector<TPlace> layout(int width, int* height) const;

    std::vector<TEntry> entries_;
};
