#pragma once
// Printing a text pane: its lines as the pane shows them, one line under the other from one inch below the
// top of the page, three quarters of an inch from the left and from the right (a longer line wraps), in the
// pane's font at the printer's resolution.
// No header, no footer, no page numbers.
#include "rtl/Exceptions.h"

#include <QFont>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QPaintDevice;
class QPrinter;

// A print job that could not start or go on (no printer, the job refused, a page that could not begin).
class EPrinterError : public Exception {
public:
    using Exception::Exception;
};

// The lines to print, read one at a time while they print (the printing keeps no copy of the text, and a
// line added while a job prints is printed when the job reaches it).
class TMemoLines {
public:
    virtual ~TMemoLines() = default;
    // The line of the given index into text (when text is given); false when there is no such line.
    virtual bool Line(int index, QString* text) const = 0;
};

// The lines of a string list.
class TStringListLines final : public TMemoLines {
public:
    explicit TStringListLines(const QStringList& lines) : lines_(lines) {}
    bool Line(int index, QString* text) const override;

private:
    const QStringList& lines_;
};

// The lines of a text pane as it shows them: a paragraph the pane wraps at its width gives the several
// lines on screen. The empty line after a final line break holds no text and is not a line. A pane that
// goes away while its lines are read has no further lines.
class TPaneLines final : public TMemoLines {
public:
    explicit TPaneLines(const QPlainTextEdit& pane) : pane_(&pane) {}
    bool Line(int index, QString* text) const override;

private:
    QPointer<const QPlainTextEdit> pane_;
    // Where the last line read was: reading on from there is cheap.
    mutable int index_ = -1;
    mutable int block_ = 0;
    mutable int lineInBlock_ = 0;
};

// The page layout in device dots.
struct TPageLayout {
    int LeftMargin = 0;  // three quarters of an inch
    int TopMargin = 0;   // one inch
    int BottomLimit = 0; // page height less one inch: a line whose top is at or below it goes to the next page
};

TPageLayout MemoPageLayout(int dpiX, int dpiY, int pageHeight);
TPageLayout MemoPageLayout(const QPaintDevice& device);

// The font a pane's font prints in: the same point size, whatever the device's resolution.
QFont PrintFont(const QFont& paneFont);
// The height of one printed line: that of "Ay" in the print font on the device.
int PrintLineHeight(const QFont& paneFont, const QPaintDevice& device);

// The text of one line as the lines a page of the given width holds: broken between words where it can,
// inside a word where the word alone is wider. An empty line gives one empty part.
QStringList WrapToWidth(const QString& text, const QFont& font, QPaintDevice& device, int width);

// The window's handle on a running print: it learns whether a job prints and can abort it (Escape), and
// may follow the pages and lines as they are drawn.
class TPrintControl {
public:
    bool Printing() const { return depth_ > 0; }
    // Asks the running job to stop before its next line; the job is then cancelled at the printer.
    void Abort()
    {
        if (depth_ > 0)
            aborted_ = true;
    }
    // The last job was aborted.
    bool Aborted() const { return aborted_; }

    std::function<void(int page)> OnPageStart;                  // pages count from 1
    std::function<void(int line, int page, int y)> OnLineDrawn; // lines count from 0; y in dots

private:
    friend class TPrintScope;
    int depth_ = 0;
    bool aborted_ = false;
};

// Prints all lines as one job on the printer, each line wrapped at the printable width: the page less the
// left margin on both sides. With a control, the window's input is handled between lines
// (which is how Escape reaches the window) and the job stops when the control is aborted. Errors of the
// printing platform raise EPrinterError; the job is ended in every case.
void PrintMemo(const TMemoLines& lines, const QFont& font, QPrinter& printer, TPrintControl* control = nullptr);

// The platform's current printer, one for the program: the print entries print on it and the print and
// printer-setup dialogs change it.
QPrinter& CurrentPrinter();

// A printer to print on: a named, installed printer or a file to print into.
bool PrinterUsable(const QPrinter& printer);

// The two print entries of the window. A page with a pane but no usable printer raises EPrinterError. The menu entry passes askDialog (the print dialog: true when the user
// confirms) and prints only after a confirmation; the tool-bar entry passes none and prints at once. A page
// without a text pane passes no pane and nothing prints. True when a job was printed.
bool PrintPane(const QPlainTextEdit* pane, QPrinter& printer, TPrintControl& control,
               const std::function<bool(QPrinter&)>& askDialog = {});
