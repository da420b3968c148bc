/*
 * Holds a log whose pane may lag behind its real content. Lines appended while the page is hidden
 * gather in waiting_, and showing the page, reading the text or asking for the pane moves them
 * into LogMemo. The log is therefore the pane's text followed by the waiting lines, and code that
 * reads LogMemo must flush first or count both.
 */
#include "window/pages/TestLogPage.h"

#include "window/pages/PageControls.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TTestLogPage::TTestLogPage(const TCommands& commands, THandlerRunner run) : TPage("LogSheet", std::move(run))
{
    QVBoxLayout* layout = PageLayout(this);
    LogBar = PageBar(this, "LogBar");
    ToolButton(LogBar, commands.NewLog, "tbtn_LogNew");
    ToolButton(LogBar, commands.Open, "tbtn_LogOpen", QStringLiteral("Open Log"));
    ToolButton(LogBar, commands.Save, "tbtn_LogSave", QStringLiteral("Save Log"));
    LogBar->addSeparator();
    QAction* clear = ClearMemoAction(this);
    ToolButton(LogBar, clear, "tbtn_ClearLogMemo");
    LogBar->addSeparator();
    layout->addWidget(LogBar);
    LogMemo = TextPane(this, "LogMemo", false);
    layout->addWidget(LogMemo, 1);
    SetClearCommand(clear);
    connect(clear, &QAction::triggered, this, [this] { Run([this] { tbtn_ClearLogMemoClick(); }); });
    connect(LogMemo, &QPlainTextEdit::textChanged, this, &TTestLogPage::Changed);
}

QString TTestLogPage::Text() const
{
    ShowWaitingLines();
    return LogMemo->toPlainText();
}

QStringList TTestLogPage::Lines() const
{
    ShowWaitingLines();
    return PaneLines(LogMemo);
}

void TTestLogPage::SetText(const QString& text)
{
    // Waiting lines belong to the text being replaced; if they stayed, the next flush would add
    // them after the new text.
    waiting_.clear();
    LogMemo->setPlainText(text);
}

void TTestLogPage::Clear()
{
    waiting_.clear();
    LogMemo->clear();
}

void TTestLogPage::AppendLines(const QString& text)
{
    // Once something waits, later lines queue behind it even on a visible page, which keeps the
    // order of the calls.
    if (isVisible() && waiting_.isEmpty()) {
        AppendPaneLines(LogMemo, text);
    } else {
        waiting_ << text;
        emit Changed(); // the log's text changed, whenever the pane shows it
    }
}

void TTestLogPage::ShowWaitingLines() const
{
    if (waiting_.isEmpty())
        return;
    // One paragraph per call, as each call would have added it; calls that gave nothing to an empty log
    // add nothing.
    QStringList lines;
    // The list is emptied before the append, because that emits Changed: a slot that then calls
    // Text() finds nothing to add twice.
    lines.swap(waiting_);
    // The calls "", "", "a" leave just "a" in an empty log, but add two blank paragraphs before it
    // in a log with text.
    if (LogMemo->document()->isEmpty())
        while (!lines.isEmpty() && lines.front().isEmpty())
            lines.removeFirst();
    if (!lines.isEmpty())
        AppendPaneLines(LogMemo, lines.join(u'\n'));
}

bool TTestLogPage::PaneHasText() const
{
    // Waiting lines are checked where they are, so asking costs no layout.
    for (const QString& line : waiting_)
        if (!line.isEmpty())
            return true;
    return !LogMemo->document()->isEmpty();
}

QPlainTextEdit* TTestLogPage::Pane() const
{
    ShowWaitingLines();
    return LogMemo;
}

void TTestLogPage::showEvent(QShowEvent* event)
{
    ShowWaitingLines();
    TPage::showEvent(event);
}

void TTestLogPage::FocusWorkControl() { LogMemo->setFocus(); }

QWidget* TTestLogPage::FocusEntered(QWidget* now, bool busy)
{
    if (now != LogMemo)
        return nullptr;
    // The job writes into the log: the focus stays out of it meanwhile.
    if (busy) {
        LogBar->setFocus();
        return nullptr;
    }
    return LogMemo;
}
