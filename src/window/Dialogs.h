#pragma once
// Every modal question the window asks goes through this interface, so that a test can answer it in
// advance; the real one shows Qt's dialogs.
#include <QString>
#include <QStringList>

class QWidget;
class QPrinter;
class TClientsDlg;
class TInputDlg;

enum class TMsgType { Warning, Error, Information, Confirmation };
enum TMsgButton { mbNone = 0, mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };

struct TFileDialogRequest {
    QString title;
    QString folder;      // start folder
    QString fileName;    // proposed name (no folder)
    QString defaultExt;  // with the dot, e.g. ".SQL"
    QStringList filters; // "SQL files (*.SQL)" ...
    int filterIndex = 0; // the one selected at start
};

class TDialogs {
public:
    virtual ~TDialogs() = default;
    // Returns the button pressed (one of buttons); closing the box counts as the Cancel, No or OK button
    // in that order of preference.
    virtual int MessageBox(QWidget* parent, TMsgType type, const QString& caption, const QString& text, int buttons,
                           int defaultButton) = 0;
    // The file chosen, or empty text on Cancel.
    virtual QString OpenFile(QWidget* parent, const TFileDialogRequest& request) = 0;
    virtual QString SaveFile(QWidget* parent, const TFileDialogRequest& request) = 0;
    // The folder chosen among existing folders, or empty text on Cancel.
    virtual QString BrowseFolder(QWidget* parent, const QString& startFolder) = 0;
    // Shows the input dialog modally; true on OK.
    virtual bool ShowInput(TInputDlg& dialog) = 0;
    // Shows the Concurrent Clients Test's dialog modally; true on OK.
    virtual bool ShowClients(TClientsDlg& dialog) = 0;
    // Printing: the print dialog and the printer setup dialog; true on OK.
    virtual bool PrintDialog(QWidget* parent, QPrinter& printer) = 0;
    virtual bool PrinterSetup(QWidget* parent, QPrinter& printer) = 0;
};

// The Qt dialogs.
class TQtDialogs : public TDialogs {
public:
    int MessageBox(QWidget* parent, TMsgType type, const QString& caption, const QString& text, int buttons,
                   int defaultButton) override;
    QString OpenFile(QWidget* parent, const TFileDialogRequest& request) override;
    QString SaveFile(QWidget* parent, const TFileDialogRequest& request) override;
    QString BrowseFolder(QWidget* parent, const QString& startFolder) override;
    bool ShowInput(TInputDlg& dialog) override;
    bool ShowClients(TClientsDlg& dialog) override;
    bool PrintDialog(QWidget* parent, QPrinter& printer) override;
    bool PrinterSetup(QWidget* parent, QPrinter& printer) override;
};
