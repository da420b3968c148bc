/*
 * Filters the form's events and samples the status panel just before a MetaCall event, Qt's form
 * of a queued call, reaches the form.
 */
#include "support/StatusRecorder.h"

#include "support/WindowParts.h"
#include "window/MainForm.h"

#include <QEvent>
#include <QLabel>

StatusRecorder::StatusRecorder(TMainForm& form, QString prefix)
    : panel_(WindowFrame(form).statusPanel(0)), prefix_(std::move(prefix))
{
    form.installEventFilter(this);
}

bool StatusRecorder::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::MetaCall)
        sample();
    // False lets the call go on to the form.
    return false;
}

void StatusRecorder::sample()
{
    const QString t = panel_->text();
    if (t == last_)
        return;
    // Remembered even without the prefix, so a text that returns after a different one is recorded
    // again.
    last_ = t;
    if (t.startsWith(prefix_))
        texts << t;
}
