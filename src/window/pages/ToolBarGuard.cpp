/*
 * Keeps tool bar controls from holding the keyboard by mapping each watched control to its Kind
 * bits. The event filter acts on two of the bits, and Is lets callers ask about a given one. A
 * control that is not watched has the value 0.
 */
#include "window/pages/ToolBarGuard.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>

TToolBarGuard::TToolBarGuard(std::function<void()> back, QObject* parent) : QObject(parent), back_(std::move(back)) {}

void TToolBarGuard::Watch(QWidget* control, int kinds)
{
    kinds_[control] = kinds;
    // A stale entry could match a new object at the same address.
    connect(control, &QObject::destroyed, this, [this](QObject* gone) { kinds_.remove(gone); });
    if (kinds & (TypedKeysGoBack | OpensOnFirstItem))
        control->installEventFilter(this);
}

bool TToolBarGuard::Is(const QWidget* control, Kind kind) const
{
    return control && (kinds_.value(control) & kind) != 0;
}

bool TToolBarGuard::eventFilter(QObject* watched, QEvent* event)
{
    const int kinds = kinds_.value(watched);
    if ((kinds & TypedKeysGoBack) && event->type() == QEvent::KeyPress) {
        // Arrow keys still choose in the list; typed characters do not stay in the combo.
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter and Backspace carry control characters, which are not printable, so they still
        // reach the combo.
        if (!key->text().isEmpty() && key->text()[0].isPrint()) {
            back_();
            return true;
        }
    }
    if ((kinds & OpensOnFirstItem) && event->type() == QEvent::MouseButtonPress) {
        auto* combo = qobject_cast<QComboBox*>(watched);
        if (combo && combo->currentIndex() < 0 && combo->count() > 0) {
            // With signals blocked, listeners do not take this for a pick.
            const QSignalBlocker block(combo);
            combo->setCurrentIndex(0);
        }
    }
    return QObject::eventFilter(watched, event);
}
