#pragma once
// An action's hint, "tool tip|status text": split at the bar; a hint without a bar serves for both. The whole
// hint is kept in the action's "Hint" property.
#include <QString>

class QAction;

void SetActionHint(QAction* action, const QString& hint);
