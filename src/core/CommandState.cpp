// Command state and the status bar, recomputed whenever the event loop runs out of work.
#include "core/MainForm.h"

#include "db/DataSet.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <algorithm>

namespace {

bool hasText(const QPlainTextEdit* memo) { return !memo->document()->isEmpty(); }

// Sets the state only when it differs, as the refresh comes round each time the event loop is
// idle.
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

// A panel is the width its text is given, or wider when the text needs more (a longer time, another font):
// a status text is never cut.
void setWidth(QLabel* label, int width, const QString& text)
{
    // A width of 0 hides the panel; a greater one is the least it gets. With 100 given and margins
    // of 10, a text 120 wide makes the panel 130, and a text 60 wide leaves it at 100.
    if (width > 0) {
        const int margins = 2 * label->frameWidth() + label->contentsMargins().left() + label->contentsMargins().right()
                            + 2 * label->margin() + label->fontMetrics().averageCharWidth();
        width = std::max(width, label->fontMetrics().horizontalAdvance(text) + margins);
    }
    // The minimum is compared too: the layout may have given the label the right width without its
    // being fixed.
    if (label->width() != width || label->minimumWidth() != width)
        label->setFixedWidth(width);
    label->setVisible(width > 0);
}

} // namespace

void TMainForm::AppIdle()
{
    // A call that comes in while a refresh is still running is dropped.
    if (refreshing_)
        return;
    refreshing_ = true;
    RefreshCommands();
    refreshing_ = false;
}

void TMainForm::AppHint(const QString& hint)
{
    // The hint is remembered even during a job, when the panel keeps the text it has.
    CurrentAppHint = hint;
    if (Busy)
        return;
    HintText = hint;
    setText(StatusPanels[0], QStringLiteral(" %1").arg(HintText));
}

void TMainForm::RefreshCommands()
{
    QWidget* page = NoteBook->currentWidget();
    const bool sqlPage = page == SQLSheet, testPage = page == TestSheet, logPage = page == LogSheet;
    const bool sqlText = hasText(SQLMemo), testText = hasText(TestMemo), logText = hasText(LogMemo);
    const bool save = (sqlText && sqlPage) || (logText && logPage);
    // Saving is updated ahead of the Busy test, so it follows the page and its text during a job
    // too; the other commands keep their state until the job is over.
    enable(ac_FileSave, save);
    enable(ac_FileSaveAs, save);
    if (Busy)
        return;
    enable(ac_FilePrint, (sqlText && sqlPage) || (testText && testPage) || (logText && logPage));
    enable(tbtn_ClearSQLMemo->defaultAction(), sqlText);
    enable(ac_DataRunSQL, SQLRunnable);
    // While the grid is hidden its height follows the window: a central widget 800 high gives 200.
    // Once it is shown, its height is left alone here.
    if (SQLGrid->isHidden()) {
        const int h = centralWidget()->height() / 4;
        if (SQLGrid->height() != h)
            SQLGrid->setFixedHeight(h);
    }
    const bool open = MainDataSet && MainDataSet->Active();
    enable(ac_DataOpenDataset, StatementKind == QLatin1String("Select") && !open);
    // This reads the state just given to the open command, so the order of the two lines counts.
    // With an open dataset only closing is enabled; with none, and a statement that is no Select,
    // neither is.
    enable(ac_DataCloseDataset, !ac_DataOpenDataset->isEnabled() && open);
    if (EditableCB->isEnabled() != (open && DatasetEditable))
        EditableCB->setEnabled(open && DatasetEditable);
    enable(tbtn_ClearTestMemo->defaultAction(), testText);
    enable(tbtn_ClearLogMemo->defaultAction(), logText);
    RefreshStatusBar();
}

void TMainForm::RefreshStatusBar()
{
    // An empty text makes the width 0, which hides its panel.
    const int w1 = InfoText1.isEmpty() ? 0 : InfoWidth1;
    const int w2 = InfoText2.isEmpty() ? 0 : InfoWidth2;
    const QString text1 = QStringLiteral(" %1").arg(InfoText1), text2 = QStringLiteral(" %1").arg(InfoText2);
    setWidth(StatusPanels[1], w1, text1);
    setWidth(StatusPanels[2], w2, text2);
    setText(StatusPanels[0], QStringLiteral(" %1").arg(HintText));
    setText(StatusPanels[1], text1);
    setText(StatusPanels[2], text2);
    setText(StatusPanels[3],
            isMaximized() ? QStringLiteral("%1 ").arg(QueryStateText) : QStringLiteral("%1     ").arg(QueryStateText));
    // Panel 0 stretches over what the other three leave.
}

// CurrentAppHint is not cleared, only the text on show.
void TMainForm::ClearStatus()
{
    // Also called by a failing statement of a job: the status bar is the window's to change.
    OnWindowThread([this] {
        HintText.clear();
        InfoText1.clear();
        InfoText2.clear();
        RefreshStatusBar();
    });
}
