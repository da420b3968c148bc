/*
 * Gives the pages their shared behaviour, built on the virtual Pane(): without a pane a page has
 * no text and SetLocked does nothing.
 */
#include "window/pages/Page.h"

#include "window/PrntMemo.h"

#include <QAction>
#include <QPlainTextEdit>

TPage::TPage(const char* objectName, THandlerRunner run) : run_(std::move(run))
{
    setObjectName(QLatin1String(objectName));
}

bool TPage::PaneHasText() const
{
    const QPlainTextEdit* pane = Pane();
    return pane && !pane->document()->isEmpty();
}

void TPage::SetLocked(bool locked)
{
    QPlainTextEdit* pane = Pane();
    if (!pane)
        return;
    if (locked) {
        // Unlocking does not switch the button on again; RefreshCommands does, if the pane holds
        // text.
        if (clear_)
            clear_->setEnabled(false);
        pane->viewport()->setCursor(Qt::BusyCursor);
    } else {
        pane->viewport()->unsetCursor();
    }
}

void TPage::RefreshCommands()
{
    if (clear_ && clear_->isEnabled() != PaneHasText())
        clear_->setEnabled(PaneHasText());
}

bool TPage::PrintPane(QPrinter& printer, TPrintControl& control, const std::function<bool(QPrinter&)>& ask) const
{
    // The leading :: picks the free function; the bare name would find this method.
    return ::PrintPane(Pane(), printer, control, ask);
}
