#pragma once
// The status bar's panels and the row that shares the bar's width out among them.
#include <QHBoxLayout>
#include <QLabel>

// A status panel: a sunken label that, when its text is wider than the panel, draws it cut with an ellipsis
// and gives it whole as its tool tip. The bar may make it as narrow as an ellipsis; it asks for its text's
// width, or for its maximum width where one is set (the width the command state gives it).
class TStatusPanel : public QLabel {
public:
    explicit TStatusPanel(QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int indentWidth() const;
};

// The row of the status bar: the panels and, while a job runs, its progress bar and elapsed time, left to
// right in the order added. Each item gets the width it asks for, the one with a stretch (panel 0) what the
// others leave. When the bar is too narrow for that, panel 0 keeps a few characters' room and the others
// give up room in proportion to what they can spare, down to their least: nothing is pushed out of the bar
// while the items' least widths fit it.
class TStatusPanelRow : public QHBoxLayout {
public:
    explicit TStatusPanelRow(QWidget* parent);

    QSize sizeHint() const override { return measure(false); }
    QSize minimumSize() const override { return measure(true); }
    void setGeometry(const QRect& rect) override;

private:
    int stretchFloor() const;
    QSize measure(bool least) const;
};
