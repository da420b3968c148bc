#pragma once
// The Test Log page: its bar (New Log, Open Log, Save Log and the clear button) and the log pane, into which
// the jobs write and which is the log document's text.
#include "window/pages/Page.h"

class QAction;
class QPlainTextEdit;
class QToolBar;

class TTestLogPage : public TPage {
    Q_OBJECT

public:
    struct TCommands {
        QAction* NewLog;
        QAction* Open;
        QAction* Save;
    };
    TTestLogPage(const TCommands& commands, THandlerRunner run);

    QString Text() const;
    QStringList Lines() const;
    void SetText(const QString& text);
    void Clear();
    // A job's lines at the end of the log. While the page is hidden they wait, and are laid out together
    // when it is shown, when the log is read, saved or printed, or when the job ends (ShowWaitingLines):
    // laying out a line costs the window more than most of a job's steps.
    void AppendLines(const QString& text);
    void ShowWaitingLines() const;
    bool PaneHasText() const override;
    // The clear button's handler.
    void tbtn_ClearLogMemoClick() { Clear(); }

    void FocusWorkControl() override;
    QWidget* FocusEntered(QWidget* now, bool busy) override;
    int HelpTopic() const override { return 7; }

signals:
    // The log's text changed, by the user or a job.
    void Changed();

protected:
    QPlainTextEdit* Pane() const override;
    void showEvent(QShowEvent* event) override;

private:
    mutable QStringList waiting_; // lines not yet in the pane, each as one AppendLines call gave it

    QToolBar* LogBar;
    QPlainTextEdit* LogMemo;
};
