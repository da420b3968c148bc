#pragma once
// The small controls on the tool bars (combos, check boxes, radio buttons) are used with the mouse and do
// not keep the focus: the guard knows which they are and sends the focus back to where the user works.
#include <QHash>
#include <QObject>
#include <functional>

class QWidget;

class TToolBarGuard : public QObject {
    Q_OBJECT

public:
    enum Kind {
        // While it has the focus the tool bar's Paste does nothing; while a job runs it gives the focus back.
        ToolBarControl = 1,
        // While a job runs it gives the focus back (Paste stays as it is).
        FocusBackWhileBusy = 2,
        // A typed character gives the focus back instead of choosing in the list.
        TypedKeysGoBack = 4,
        // With nothing chosen the list opens on its first item, without choosing it.
        OpensOnFirstItem = 8,
    };

    // back: sends the focus to the working control the user had last.
    explicit TToolBarGuard(std::function<void()> back, QObject* parent = nullptr);

    // The control is guarded in the given ways (Kind values or'ed together).
    void Watch(QWidget* control, int kinds);
    bool Is(const QWidget* control, Kind kind) const;
    void GiveFocusBack() const { back_(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> back_;
    QHash<const QObject*, int> kinds_;
};
