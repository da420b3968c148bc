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

QString TTestLogPage::Text() const { return LogMemo->toPlainText(); }
QStringList TTestLogPage::Lines() const { return PaneLines(LogMemo); }
void TTestLogPage::SetText(const QString& text) { LogMemo->setPlainText(text); }
void TTestLogPage::Clear() { LogMemo->clear(); }
void TTestLogPage::AppendLines(const QString& text) { AppendPaneLines(LogMemo, text); }
QPlainTextEdit* TTestLogPage::Pane() const { return LogMemo; }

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
