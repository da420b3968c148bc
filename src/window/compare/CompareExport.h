#pragma once
// The images the Compare Results window exports: its title and the note below it, the whole chart however
// much of it the window shows, and the legend below it, laid out for the chart's width, on white. Each is made whole in memory;
// an empty result means nothing could be drawn.
#include <QByteArray>
#include <QSize>
#include <QString>

class QChartView;
class QLabel;
class QPainter;
class TChartLegend;

// What an export is drawn from.
struct TChartExport {
    const QLabel* title = nullptr;
    QChartView* chart = nullptr;
    const TChartLegend* legend = nullptr;
    const QLabel* note = nullptr; // none, or a label whose text is drawn when it is not hidden

    // The size of the image.
    QSize Size() const;
    // Draws the image, its top left corner at the painter's origin.
    void Render(QPainter& painter) const;
    // A PNG of the image at the device pixel ratio, its resolution in dots per inch given.
    QByteArray Png(qreal pixelRatio, int dpiX, int dpiY) const;
    // An SVG of the image at that resolution, so that its texts take the room they take on the screen.
    QByteArray Svg(int dpi, const QString& title) const;

private:
    // The height of the title (or the note) over an export of that width.
    int TitleHeight(int width) const;
    int NoteHeight(int width) const;
};
