/*
 * Paints a saved picture of the left part of a scroll area's widget over the area's view. Changes
 * of width or content only mark the picture stale and queue a call of place, which decides whether
 * the strip shows, renews a stale picture and sets the geometry. Sideways scrolling calls place as
 * well, while vertical scrolling merely repaints.
 */
#include "window/compare/FrozenStrip.h"

#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

TFrozenStrip::TFrozenStrip(QScrollArea* area) : QWidget(area), area_(area), view_(area->viewport())
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TFrozenStrip::place);
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    view_->installEventFilter(this);
}

void TFrozenStrip::SetStripWidth(int width)
{
    if (width == width_)
        return;
    width_ = width;
    Refresh();
}

void TFrozenStrip::Refresh()
{
    stale_ = true;
    // Several calls in one pass of the event loop share one timer, so the widget is copied at most
    // once for them.
    if (pending_)
        return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        pending_ = false;
        place();
    });
}

void TFrozenStrip::place()
{
    QWidget* widget = area_->widget();
    const bool scrolled = widget && width_ > 0 && area_->horizontalScrollBar()->value() > 0;
    // stale_ stays as it is, so a hidden strip costs no copy until it is needed.
    if (!scrolled) {
        hide();
        return;
    }
    if (stale_)
        take();
    const QRect view = area_->viewport()->geometry();
    setGeometry(view.left(), view.top(), std::min(width_, view.width()), view.height());
    show();
    raise();
    update();
}

void TFrozenStrip::take()
{
    QWidget* widget = area_->widget();
    copy_ = widget->grab(QRect(0, 0, width_, widget->height()));
    stale_ = false;
}

void TFrozenStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // The copy has the widget's full height: scrolled down by 120, its row 120 is drawn at the
    // top.
    painter.drawPixmap(0, -area_->verticalScrollBar()->value(), copy_);
    // Its edge, with the bars passing beneath it.
    painter.setPen(QColor(0, 0, 0, 60));
    painter.drawLine(width() - 1, 0, width() - 1, height());
}

bool TFrozenStrip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_ && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}
