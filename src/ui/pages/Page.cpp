/*
 * Answers for a page's text pane, where a missing pane counts as one without text.
 */
#include "ui/pages/Page.h"

#include "ui/PrntMemo.h"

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

bool TPage::PrintPane(QPrinter& printer, TPrintControl& control, const std::function<bool(QPrinter&)>& ask) const
{
    // The leading :: is needed, as the method's own name hides the free function here.
    return ::PrintPane(Pane(), printer, control, ask);
}
