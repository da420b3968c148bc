// Command state and the status bar, recomputed whenever the event loop runs out of work.
#include "window/MainForm.h"

#include "db/DataSet.h"
#include "window/pages/BrowseDataPage.h"
#include "window/pages/SqlCenterPage.h"
#include "window/pages/TestCenterPage.h"
#include "window/pages/TestLogPage.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <algorithm>

namespace {

void enable(QAction* a, bool on)
{
    if (a->isEnabled() != on)
        a->setEnabled(on);
}

void setText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

// The width a panel asks of the status bar: it gets it while the bar has room for every panel, and gives
// up part of it (showing its text cut, whole in its tool tip) when the bar is too narrow. 0 hides it.
void setWidth(QLabel* label, int width)
{
    if (width > 0 && (label->maximumWidth() != width || label->minimumWidth() != 0)) {
        label->setMinimumWidth(0);
        label->setMaximumWidth(width);
    }
    label->setVisible(width > 0);
}

// Panel 3's width as start-up sets it.
constexpr int kQueryStateWidth = 155;

} // namespace

void TMainForm::AppIdle()
{
    if (refreshing_)
        return;
    refreshing_ = true;
    RefreshCommands();
    refreshing_ = false;
}

void TMainForm::AppHint(const QString& hint)
{
    CurrentAppHint = hint;
    if (Busy)
        return;
    HintText = hint;
    setText(StatusPanels[0], QStringLiteral(" %1").arg(HintText));
}

void TMainForm::RefreshCommands()
{
    // The page's text is what Save (the SQL and log documents) and Print (every pane) would take.
    const TPage* page = CurrentPage();
    const bool paneText = page && page->PaneHasText();
    const bool save = paneText && (page == sqlCenter_ || page == testLog_);
    enable(ac_FileSave, save);
    enable(ac_FileSaveAs, save);
    if (Busy)
        return;
    enable(ac_FilePrint, paneText);
    sqlCenter_->RefreshCommands();
    enable(ac_DataRunSQL, true); // a text it cannot run is answered with the reason
    sqlCenter_->FitHiddenResult(centralWidget()->height() / 4);
    const TDataSet* main = MainDataSet();
    const bool open = main && main->Active();
    enable(ac_DataOpenDataset, statement_.StatementKind == QLatin1String("Select") && !open);
    enable(ac_DataCloseDataset, !ac_DataOpenDataset->isEnabled() && open);
    browseData_->EnableEditInGrid(open && DatasetEditable);
    testCenter_->RefreshCommands();
    testLog_->RefreshCommands();
    RefreshStatusBar();
}

// The width a panel needs to show its text whole: the text in the panel's font, its frame and a margin.
int TMainForm::FittingWidth(int panel, const QString& text)
{
    const QLabel* label = StatusPanels[panel];
    TPanelMeasure& kept = PanelMeasures[panel];
    if (kept.text != text || kept.font != label->font()) {
        kept.text = text;
        kept.font = label->font();
        kept.width = label->fontMetrics().horizontalAdvance(text);
    }
    return kept.width + 2 * label->frameWidth() + 2 * label->margin() + 4;
}

void TMainForm::RefreshStatusBar()
{
    if (Busy) {
        // The running job's worker writes the statement texts as it goes and panel 0 shows its progress: a
        // resize while it runs neither reads those texts nor shows figures of a result not yet complete.
        setWidth(StatusPanels[1], 0);
        setWidth(StatusPanels[2], 0);
    } else {
        // The panels have the widths the statement operations give them, or more where the text needs it in
        // the desktop's font.
        const QString text1 = QStringLiteral(" %1").arg(statement_.InfoText1),
                      text2 = QStringLiteral(" %1").arg(statement_.InfoText2);
        const int w1 = statement_.InfoText1.isEmpty() ? 0 : std::max(statement_.InfoWidth1, FittingWidth(1, text1));
        const int w2 = statement_.InfoText2.isEmpty() ? 0 : std::max(statement_.InfoWidth2, FittingWidth(2, text2));
        setWidth(StatusPanels[1], w1);
        setWidth(StatusPanels[2], w2);
        setText(StatusPanels[0], QStringLiteral(" %1").arg(HintText));
        setText(StatusPanels[1], text1);
        setText(StatusPanels[2], text2);
    }
    const QString text3 = isMaximized() ? QStringLiteral("%1 ").arg(statement_.QueryStateText)
                                        : QStringLiteral("%1     ").arg(statement_.QueryStateText);
    setText(StatusPanels[3], text3);
    // Panel 3 is as wide as its longest text (the query's name with "Unprepared" and the five blanks), so
    // that it does not jump between the prepared and unprepared states; the worker changes its text during
    // a job without coming here.
    QString longest = QStringLiteral("%1     ").arg(statement_.QueryStateText);
    if (longest.contains(QLatin1String(" Prepared")))
        longest.replace(QLatin1String(" Prepared"), QLatin1String(" Unprepared"));
    setWidth(StatusPanels[3], std::max(kQueryStateWidth, FittingWidth(3, longest)));
    // Panel 0 stretches over what the other panels leave.
}

void TMainForm::ClearStatus()
{
    // Also called by a failing statement of a job: the status bar is the window's to change.
    OnWindowThread([this] {
        HintText.clear();
        statement_.InfoText1.clear();
        statement_.InfoText2.clear();
        RefreshStatusBar();
        if (Busy)
            setText(StatusPanels[0], QStringLiteral(" "));
    });
}
