#pragma once
// What the main window asks of each of its pages: where the focus goes when the page is shown, what the page
// remembers of the focus coming into it, its ReadMe topic, its text pane for printing, and its part in
// locking the window while a job runs.
#include <QWidget>
#include <functional>

class QAction;
class QPlainTextEdit;
class QPrinter;
class TPrintControl;

// Runs a handler as the window's event loop would: errors go to the window's error box, an abort is silent.
using THandlerRunner = std::function<void(const std::function<void()>&)>;

class TPage : public QWidget {
    Q_OBJECT

public:
    TPage(const char* objectName, THandlerRunner run);

    // The page was shown: its working control gets the focus.
    virtual void FocusWorkControl() = 0;
    // The focus came to now, a control of this page. Returns the working control the window hands the focus
    // back to from then on, or nullptr to keep the one it had (the page may have sent the focus on).
    virtual QWidget* FocusEntered(QWidget* now, bool busy) = 0;
    // The absolute index of the ReadMe topic about the page; -1 for none.
    virtual int HelpTopic() const = 0;
    // While a job runs the pane shows it is busy and its clear button waits; a locked SQL editor is read-only.
    virtual void SetLocked(bool locked);
    // The idle moment: the page's clear button follows its pane's text (not while a job runs).
    void RefreshCommands();

    // The page's text pane holds text (a page without one holds none).
    virtual bool PaneHasText() const;
    // Prints the page's text pane, asking the print dialog first when ask is given (the menu's way); false
    // when nothing was printed. A page without a pane prints nothing.
    bool PrintPane(QPrinter& printer, TPrintControl& control, const std::function<bool(QPrinter&)>& ask = {}) const;

protected:
    // The text pane that is printed; none on a page without one.
    virtual QPlainTextEdit* Pane() const { return nullptr; }
    // The command of the button that empties the pane.
    void SetClearCommand(QAction* clear) { clear_ = clear; }
    void Run(const std::function<void()>& handler) const { run_(handler); }

private:
    THandlerRunner run_;
    QAction* clear_ = nullptr;
};
