/*
 * Draws the chart with its title, note and legend as one picture and encodes it in memory as PNG
 * or SVG. Png and Svg each set up a paint device from Size and hand a painter to Render, which
 * stacks title, note, chart and legend downwards. Size and Render add up the same parts under the
 * same conditions, so a part added to one must be added to the other.
 */
#include "window/compare/CompareExport.h"

#include "window/compare/ChartLegend.h"

#include <QBuffer>
#include <QChartView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSvgGenerator>
#include <algorithm>

namespace {

constexpr int kTitleFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
constexpr int kTitleMargin = 8;

} // namespace

namespace {

// The height of a label's text over an export of that width, with a margin above it and below.
int textHeight(const QLabel* label, int width)
{
    if (!label || label->text().isEmpty())
        return 0;
    // The box is 2^20 high so that only the width limits the text: an export 800 wide wraps it at
    // 784. The max keeps the box at least 1 wide.
    const QRect room(0, 0, std::max(1, width - 2 * kTitleMargin), 1 << 20);
    return label->fontMetrics().boundingRect(room, kTitleFlags, label->text()).height() + 2 * kTitleMargin;
}

void drawText(QPainter& painter, const QLabel* label, int top, int width, int height)
{
    painter.save();
    painter.setFont(label->font());
    painter.setPen(Qt::black);
    painter.drawText(QRect(kTitleMargin, top + kTitleMargin, width - 2 * kTitleMargin, height), kTitleFlags,
                     label->text());
    painter.restore();
}

} // namespace

int TChartExport::TitleHeight(int width) const { return textHeight(title, width); }

// isHidden asks for the note's own state, so a note that was not hidden counts even while its
// window is off the screen.
int TChartExport::NoteHeight(int width) const { return note && !note->isHidden() ? textHeight(note, width) : 0; }

QSize TChartExport::Size() const
{
    const int width = chart->width();
    return QSize(width, TitleHeight(width) + NoteHeight(width) + chart->height()
                            + (legend->isVisible() ? legend->heightForWidth(width) : 0));
}

void TChartExport::Render(QPainter& painter) const
{
    const QSize size = Size();
    const int titleHeight = TitleHeight(size.width());
    const int noteHeight = NoteHeight(size.width());
    const int top = titleHeight + noteHeight;
    // A new QImage has undefined pixels, so the whole area is filled before any part is drawn.
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    drawText(painter, title, 0, size.width(), titleHeight);
    if (noteHeight > 0)
        drawText(painter, note, titleHeight, size.width(), noteHeight);
    // The whole chart, also where the scroll area does not show it, and the legend laid out for its width.
    chart->QWidget::render(&painter, QPoint(0, top), QRegion(), QWidget::DrawChildren);
    if (legend->isVisible()) {
        painter.save();
        painter.translate(0, top + chart->height());
        legend->Paint(painter, size.width());
        painter.restore();
    }
}

QByteArray TChartExport::Png(qreal pixelRatio, int dpiX, int dpiY) const
{
    // The ratio set on the image lets Render keep to the widgets' units: a size of 1000 x 600 at
    // ratio 2 makes 2000 x 1200 pixels.
    QImage image(Size() * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    // The image holds its resolution per metre and an inch is 0.0254 m: 96 dpi becomes 3780.
    image.setDotsPerMeterX(qRound(dpiX / 0.0254));
    image.setDotsPerMeterY(qRound(dpiY / 0.0254));
    QByteArray png;
    // An image of no size, or one too large to allocate, is null; the empty array tells the caller
    // so.
    if (image.isNull())
        return png;
    QPainter painter(&image);
    Render(painter);
    painter.end();
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        png.clear();
    return png;
}

QByteArray TChartExport::Svg(int dpi, const QString& title) const
{
    QByteArray svgBytes;
    QBuffer buffer(&svgBytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setResolution(dpi);
    svg.setSize(Size());
    // The view box equals the size, so Render's units go into the file unscaled: 960 units at 96
    // dpi are 10 inches.
    svg.setViewBox(QRect(QPoint(0, 0), Size()));
    svg.setTitle(title);
    QPainter painter;
    if (painter.begin(&svg)) {
        Render(painter);
        // Ending the painter completes the document, so it must come before the bytes are
        // returned.
        painter.end();
    }
    return svgBytes;
}
