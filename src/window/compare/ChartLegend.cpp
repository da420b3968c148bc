#include "window/compare/ChartLegend.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace {

constexpr int kMargin = 6;          // around the entries
constexpr int kSwatchGap = 6;       // between a swatch and its text
constexpr int kColumnGap = 20;      // between columns
constexpr int kRowGap = 4;          // between rows
constexpr int kLeastTextWidth = 60; // an entry's text never gets less room than this, however narrow the legend
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

} // namespace

TChartLegend::TChartLegend(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TChartLegend::SetEntries(std::vector<TEntry> entries)
{
    entries_ = std::move(entries);
    QStringList texts;
    for (const TEntry& e : entries_)
        texts << e.text;
    setAccessibleDescription(texts.join(QStringLiteral("; ")));
    updateGeometry();
    update();
}

std::vector<TChartLegend::TPlace> TChartLegend::layout(int width, int* height) const
{
    std::vector<TPlace> places;
    if (entries_.empty()) {
        *height = 0;
        return places;
    }
    const QFontMetrics fm = fontMetrics();
    const int swatch = std::max(10, fm.height() - 4);
    int widest = 0;
    for (const TEntry& e : entries_)
        widest = std::max(widest, fm.horizontalAdvance(e.text));
    // The text's room: the widest entry's, or what the legend's width leaves, when that is less.
    const int room = width - 2 * kMargin - swatch - kSwatchGap;
    const int textWidth = std::max(kLeastTextWidth, std::min(widest, room));
    const int column = swatch + kSwatchGap + textWidth;
    const int n = int(entries_.size());
    const int columns = std::clamp((width - 2 * kMargin + kColumnGap) / (column + kColumnGap), 1, n);
    // The columns stand in the middle of the legend.
    const int block = columns * column + (columns - 1) * kColumnGap;
    const int left = std::max(kMargin, (width - block) / 2);
    int top = kMargin;
    for (int first = 0; first < n; first += columns) {
        int rowHeight = swatch;
        const int last = std::min(n, first + columns);
        for (int i = first; i < last; ++i) {
            const QString& text = entries_[size_t(i)].text;
            QRect r = fm.horizontalAdvance(text) <= textWidth
                          ? QRect(0, 0, fm.horizontalAdvance(text), fm.height())
                          : fm.boundingRect(QRect(0, 0, textWidth, 1 << 20), kTextFlags, text);
            const int x = left + (i - first) * (column + kColumnGap);
            r.moveTo(x + swatch + kSwatchGap, top);
            const QRect box(x, top + (fm.height() - swatch) / 2, swatch, swatch);
            places.push_back({box, r});
            rowHeight = std::max(rowHeight, r.height());
        }
        top += rowHeight + kRowGap;
    }
    *height = top - kRowGap + kMargin;
    return places;
}

std::vector<TChartLegend::TPlace> TChartLegend::Layout(int width) const
{
    int height = 0;
    return layout(width, &height);
}

int TChartLegend::heightForWidth(int width) const
{
    int height = 0;
    layout(width, &height);
    return height;
}

QSize TChartLegend::sizeHint() const
{
    // As wide as all entries side by side, on one row.
    const QFontMetrics fm = fontMetrics();
    const int swatch = std::max(10, fm.height() - 4);
    int widest = 0;
    for (const TEntry& e : entries_)
        widest = std::max(widest, fm.horizontalAdvance(e.text));
    const int n = int(entries_.size());
    const int width = n ? 2 * kMargin + n * (swatch + kSwatchGap + widest) + (n - 1) * kColumnGap : 0;
    return QSize(width, heightForWidth(width));
}

QSize TChartLegend::minimumSizeHint() const
{
    // As narrow as an entry can be, its text wrapped; as low as one row. The legend's height follows its
    // width (heightForWidth): asking here for the height at the least width would hold the window taller
    // than any width it has needs.
    const int swatch = std::max(10, fontMetrics().height() - 4);
    const int width = entries_.empty() ? 0 : 2 * kMargin + swatch + kSwatchGap + kLeastTextWidth;
    return QSize(width, entries_.empty() ? 0 : 2 * kMargin + fontMetrics().height());
}

void TChartLegend::Paint(QPainter& painter, int width) const
{
    int height = 0;
    const std::vector<TPlace> places = layout(width, &height);
    painter.save();
    painter.fillRect(QRect(0, 0, width, height), Qt::white);
    painter.setFont(font());
    for (size_t i = 0; i < places.size(); ++i) {
        const TEntry& e = entries_[i];
        painter.setPen(QPen(e.brush.color().darker(140), 1));
        painter.setBrush(e.brush);
        painter.drawRect(places[i].swatch.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::black);
        // A text on one line is drawn as one line: rounding the advance never wraps its last word.
        const bool wraps = painter.fontMetrics().horizontalAdvance(e.text) > places[i].text.width();
        painter.drawText(places[i].text, wraps ? kTextFlags : int(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine),
                         e.text);
    }
    painter.restore();
}

void TChartLegend::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Paint(painter, width());
}

bool TChartLegend::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const std::vector<TPlace> places = Places();
        for (size_t i = 0; i < places.size(); ++i)
            if (places[i].swatch.united(places[i].text).contains(help->pos()) && !entries_[i].toolTip.isEmpty()) {
                QToolTip::showText(help->globalPos(), entries_[i].toolTip, this);
                return true;
            }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}
