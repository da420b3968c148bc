/*
 * Splits a hint at its first bar, so a later bar stays in the status text.
 */
#include "window/ActionHint.h"

#include <QAction>

void SetActionHint(QAction* action, const QString& hint)
{
    const int bar = int(hint.indexOf(u'|'));
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
    action->setProperty("Hint", hint);
}
