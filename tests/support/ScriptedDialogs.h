#pragma once
// Answers the window's questions from a script the test writes in advance, and records what was asked.
#include "window/Dialogs.h"

#include <deque>
#include <functional>
#include <vector>

struct AskedBox {
    TMsgType type;
    QString caption;
    QString text;
    int buttons;
    int defaultButton;
};

class ScriptedDialogs : public TDialogs {
public:
    // Answers, consumed in order by the kind of question they answer.
    std::deque<int> boxAnswers;        // mbYes, mbNo, mbOK, mbCancel
    std::deque<QString> fileAnswers;   // open and save dialogs; empty text = Cancel
    std::deque<QString> folderAnswers; // folder picker; empty text = Cancel
    std::deque<std::function<bool(TInputDlg&)>> inputAnswers;
    std::deque<std::function<bool(TClientsDlg&)>> clientsAnswers; // the Concurrent Clients Test's dialog
    std::deque<bool> printAnswers;
    // Runs while a message box is open, before it is answered (a test that looks at the window meanwhile).
    std::function<void(const AskedBox&)> whileAsking;

    std::vector<AskedBox> boxes;
    std::vector<TFileDialogRequest> fileRequests;
    std::vector<QString> folderStarts;

    int MessageBox(QWidget*, TMsgType type, const QString& caption, const QString& text, int buttons,
                   int defaultButton) override;
    QString OpenFile(QWidget*, const TFileDialogRequest& request) override;
    QString SaveFile(QWidget*, const TFileDialogRequest& request) override;
    QString BrowseFolder(QWidget*, const QString& startFolder) override;
    bool ShowInput(TInputDlg& dialog) override;
    bool ShowClients(TClientsDlg& dialog) override;
    bool PrintDialog(QWidget*, QPrinter&) override;
    bool PrinterSetup(QWidget*, QPrinter&) override;

    // True when every scripted answer was used.
    bool AllUsed() const
    {
        return boxAnswers.empty() && fileAnswers.empty() && folderAnswers.empty() && inputAnswers.empty()
               && clientsAnswers.empty() && printAnswers.empty();
    }
};
