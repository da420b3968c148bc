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

int TChartExport::TitleHeight(int width) const
{
    if (title->text().isEmpty())
        return 0;
    const QRect room(0, 0, std::max(1, width - 2 * kTitleMargin), 1 << 20);
    return title->fontMetrics().boundingRect(room, kTitleFlags, title->text()).height() + 2 * kTitleMargin;
}

QSize TChartExport::Size() const
{
    const int width = chart->width();
    return QSize(width,
                 TitleHeight(width) + chart->height() + (legend->isVisible() ? legend->heightForWidth(width) : 0));
}

void TChartExport::Render(QPainter& painter) const
{
    const QSize size = Size();
    const int top = TitleHeight(size.width());
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    painter.save();
    painter.setFont(title->font());
    painter.setPen(Qt::black);
    painter.drawText(QRect(kTitleMargin, kTitleMargin, size.width() - 2 * kTitleMargin, top), kTitleFlags,
                     title->text());
    painter.restore();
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
    QImage image(Size() * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.setDotsPerMeterX(qRound(dpiX / 0.0254));
    image.setDotsPerMeterY(qRound(dpiY / 0.0254));
    QByteArray png;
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
    svg.setViewBox(QRect(QPoint(0, 0), Size()));
    svg.setTitle(title);
    QPainter painter;
    if (painter.begin(&svg)) {
        Render(painter);
        painter.end();
    }
    return svgBytes;
}
