/*
 * Draws the status bar's text panels and shares the bar's width out among them. The row reads each
 * item's wanted and least width; the gap between the two is what a panel can give up. setGeometry
 * turns those widths into rectangles, and a panel left narrower than its text cuts it while
 * painting. measure reports the row's own size by similar rules, so both must skip the same items.
 */
#include "window/StatusPanels.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr QChar kEllipsis = QChar(0x2026);

} // namespace

TStatusPanel::TStatusPanel(QWidget* parent) : QLabel(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setTextFormat(Qt::PlainText);
}

QSize TStatusPanel::sizeHint() const
{
    QSize s = QLabel::sizeHint();
    // QWIDGETSIZE_MAX means no maximum was set. Below it the panel asks for exactly its maximum,
    // whatever its text.
    if (maximumWidth() < QWIDGETSIZE_MAX)
        s.setWidth(maximumWidth());
    return s;
}

QSize TStatusPanel::minimumSizeHint() const
{
    const QSize s = QLabel::minimumSizeHint();
    return {2 * frameWidth() + 2 * margin() + 2 * indentWidth() + fontMetrics().horizontalAdvance(kEllipsis),
            s.height()};
}

void TStatusPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const int indent = indentWidth();
    if (alignment() & Qt::AlignRight)
        room.setRight(room.right() - indent);
    else
        room.setLeft(room.left() + indent);
    const QString whole = text();
    QString shown = whole;
    const QFontMetrics metrics = fontMetrics();
    if (metrics.horizontalAdvance(whole) > room.width()) {
        // The blanks that pad the text's end go before any of its characters.
        int end = int(whole.size());
        while (end > 0 && whole.at(end - 1).isSpace())
            --end;
        shown = metrics.elidedText(whole.left(end), Qt::ElideRight, room.width());
    }
    // Only lost characters earn a tool tip. When just the end padding went, both trimmed texts are
    // equal and the tip is emptied.
    const QString tip = shown.trimmed() == whole.trimmed() ? QString() : whole.trimmed();
    if (toolTip() != tip)
        setToolTip(tip);
    style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

// The label's own rule: without an indent of its own, a framed label sets its text in by half an 'x'.
int TStatusPanel::indentWidth() const
{
    if (indent() >= 0)
        return indent();
    return frameWidth() > 0 ? fontMetrics().horizontalAdvance(u'x') / 2 : 0;
}

TStatusPanelRow::TStatusPanelRow(QWidget* parent) : QHBoxLayout(parent)
{
    // setGeometry and measure use the bare rectangle and allow for no margins, so these must stay
    // zero.
    setContentsMargins(0, 0, 0, 0);
    setSpacing(2);
}

void TStatusPanelRow::setGeometry(const QRect& rect)
{
    // Calls QLayout's version, which records the rectangle, and not QHBoxLayout's, which would
    // share out the width itself.
    QLayout::setGeometry(rect);
    struct Slot {
        QLayoutItem* item;
        bool stretch;
        int least, wanted, width;
    };
    std::vector<Slot> items;
    for (int i = 0; i < count(); ++i) {
        QLayoutItem* item = itemAt(i);
        if (item->isEmpty()) // hidden
            continue;
        const int least = item->minimumSize().width();
        // wanted is never below least, so no item's spare is negative and the clamp below has a
        // valid range.
        items.push_back({item, stretch(i) > 0, least, std::max(least, item->sizeHint().width()), 0});
    }
    if (items.empty())
        return;
    const int room = rect.width() - spacing() * int(items.size() - 1);
    int wanted = 0, spare = 0, kept = 0;
    for (const Slot& s : items) {
        if (s.stretch) {
            kept += std::max(s.least, stretchFloor());
        } else {
            wanted += s.wanted;
            spare += s.wanted - s.least;
        }
    }
    // What the fixed items must give up, spread over what each can spare.
    const int cut = std::clamp(wanted + kept - room, 0, spare);
    int cutLeft = cut, spareLeft = spare;
    int used = 0;
    // Each share is taken from what remains of the cut and the spare, so the last item with spare
    // takes the rounding rest exactly. With 30 to cut and spares of 80 and 40, the first gives 30
    // * 80 / 120 = 20, the second 10 * 40 / 40 = 10.
    for (Slot& s : items) {
        if (s.stretch)
            continue;
        const int canSpare = s.wanted - s.least;
        const int give = spareLeft > 0 ? int(int64_t(cutLeft) * canSpare / spareLeft) : 0;
        cutLeft -= give;
        spareLeft -= canSpare;
        s.width = s.wanted - give;
        used += s.width;
    }
    int stretchCount = 0;
    for (const Slot& s : items)
        stretchCount += s.stretch ? 1 : 0;
    const int rest = std::max(0, room - used);
    int x = rect.x();
    for (Slot& s : items) {
        if (s.stretch)
            s.width = rest / std::max(1, stretchCount);
        // Items that keep their own height (the progress bar) stand in the middle of the row.
        const QWidget* w = s.item->widget();
        const bool grows = !w || (w->sizePolicy().verticalPolicy() & QSizePolicy::GrowFlag);
        const int h = grows ? rect.height() : std::min(rect.height(), s.item->sizeHint().height());
        s.item->setGeometry(QRect(x, rect.y() + (rect.height() - h) / 2, s.width, h));
        x += s.width + spacing();
    }
}

// The least room of the panel that takes what the others leave: a few characters.
int TStatusPanelRow::stretchFloor() const
{
    const QWidget* w = parentWidget();
    return w ? 8 * w->fontMetrics().averageCharWidth() : 0;
}

QSize TStatusPanelRow::measure(bool least) const
{
    int width = 0, height = 0, shown = 0;
    for (int i = 0; i < count(); ++i) {
        QLayoutItem* item = itemAt(i);
        if (item->isEmpty())
            continue;
        // A stretched panel counts with its minimum even in the wanted size, so a long text in it
        // does not widen the row's hint.
        const QSize s = least || stretch(i) > 0 ? item->minimumSize() : item->sizeHint();
        width += stretch(i) > 0 ? std::max(s.width(), stretchFloor()) : s.width();
        height = std::max(height, item->sizeHint().height());
        ++shown;
    }
    return {width + spacing() * std::max(0, shown - 1), height};
}
