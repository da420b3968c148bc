#pragma once
// The leftmost part of a scroll area's widget (a chart's vertical axis) held at the left edge of the scroll
// area's view while the widget scrolls sideways beneath it, so that it stays in sight: a copy of that part,
// shown only while the widget is scrolled away from its left end.
#include <QPixmap>
#include <QWidget>

class QScrollArea;

class TFrozenStrip : public QWidget {
    Q_OBJECT

public:
    explicit TFrozenStrip(QScrollArea* area);

    // How much of the widget's left the strip holds, in pixels; 0 holds nothing.
    void SetStripWidth(int width);
    int StripWidth() const { return width_; }
    // Takes the copy anew on the next pass of the event loop: the widget has changed.
    void Refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the strip over the view's left edge while the widget is scrolled, hides it otherwise.
    void place();
    void take();

    QScrollArea* area_;
    // The area's view, whose resizes the strip follows: compared with, never reached through the area,
    // which is already being destroyed when its view goes.
    QWidget* view_;
    int width_ = 0;
    QPixmap copy_;
    bool stale_ = true;
    bool pending_ = false;
};
