#include "window/PrntMemo.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScreen>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>

// Marks a control as printing for the length of one job; a new job (not one nested in another) starts
// unaborted.
class TPrintScope {
public:
    explicit TPrintScope(TPrintControl* control) : control_(control)
    {
        if (!control_)
            return;
        if (control_->depth_++ == 0)
            control_->aborted_ = false;
    }
    ~TPrintScope()
    {
        if (control_)
            --control_->depth_;
    }
    TPrintScope(const TPrintScope&) = delete;
    TPrintScope& operator=(const TPrintScope&) = delete;

private:
    TPrintControl* control_;
};

namespace {

// Ends the job on every way out of the printing routine.
class JobEnd {
public:
    explicit JobEnd(QPainter& painter) : painter_(painter) {}
    ~JobEnd()
    {
        if (painter_.isActive())
            painter_.end();
    }
    JobEnd(const JobEnd&) = delete;
    JobEnd& operator=(const JobEnd&) = delete;

private:
    QPainter& painter_;
};

// The number of lines the pane shows for one paragraph.
int DisplayedLines(const QTextDocument& document, const QTextBlock& block)
{
    if (auto* layout = qobject_cast<QPlainTextDocumentLayout*>(document.documentLayout()))
        layout->ensureBlockLayout(block);
    const QTextLayout* lines = block.layout();
    return lines && lines->lineCount() > 0 ? lines->lineCount() : 1;
}

QString DisplayedLine(const QTextBlock& block, int lineInBlock)
{
    const QTextLayout* lines = block.layout();
    if (!lines || lines->lineCount() <= 1)
        return block.text();
    const QTextLine line = lines->lineAt(lineInBlock);
    return block.text().mid(line.textStart(), line.textLength());
}

} // namespace

QStringList WrapToWidth(const QString& text, const QFont& font, QPaintDevice& device, int width)
{
    QTextLayout layout(text, font, &device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList parts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        parts << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    if (parts.isEmpty())
        parts << QString();
    return parts;
}

namespace {

QString StartFailure(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::NativeFormat && printer.printerName().isEmpty())
        return QStringLiteral("There is no default printer currently selected.");
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty())
        return QStringLiteral("There is no default printer currently selected.");
    return QStringLiteral("The printer refused the print job.");
}

} // namespace

bool TStringListLines::Line(int index, QString* text) const
{
    if (index < 0 || index >= lines_.size())
        return false;
    if (text)
        *text = lines_.at(index);
    return true;
}

bool TPaneLines::Line(int index, QString* text) const
{
    if (!pane_ || index < 0)
        return false;
    const QTextDocument& document = *pane_->document();
    if (index < index_ || index_ < 0) { // start again from the first line
        index_ = 0;
        block_ = 0;
        lineInBlock_ = 0;
    }
    QTextBlock block = document.findBlockByNumber(block_);
    if (!block.isValid())
        return false;
    while (index_ < index) {
        if (++lineInBlock_ >= DisplayedLines(document, block)) {
            block = block.next();
            if (!block.isValid()) {
                // Stay on the last line read, so that a later call starts from a valid place.
                block = document.lastBlock();
                block_ = block.blockNumber();
                lineInBlock_ = DisplayedLines(document, block) - 1;
                return false;
            }
            ++block_;
            lineInBlock_ = 0;
        }
        ++index_;
    }
    if (lineInBlock_ >= DisplayedLines(document, block)) // the paragraph was changed under us
        return false;
    // The empty paragraph after a final line break (or of an empty pane) is no line.
    if (block.text().isEmpty() && !block.next().isValid())
        return false;
    if (text)
        *text = DisplayedLine(block, lineInBlock_);
    return true;
}

TPageLayout MemoPageLayout(int dpiX, int dpiY, int pageHeight)
{
    TPageLayout page;
    page.TopMargin = dpiY;
    page.BottomLimit = pageHeight - dpiY;
    page.LeftMargin = dpiX * 3 / 4;
    return page;
}

TPageLayout MemoPageLayout(const QPaintDevice& device)
{
    return MemoPageLayout(device.logicalDpiX(), device.logicalDpiY(), device.height());
}

QFont PrintFont(const QFont& paneFont)
{
    QFont font(paneFont);
    if (font.pointSizeF() <= 0 && font.pixelSize() > 0) {
        // A font sized in screen pixels keeps the size it has on the screen, in points.
        const QScreen* screen = QGuiApplication::primaryScreen();
        const qreal screenDpi = screen ? screen->logicalDotsPerInchY() : 96.0;
        font.setPointSizeF(font.pixelSize() * 72.0 / screenDpi);
    }
    return font;
}

int PrintLineHeight(const QFont& paneFont, const QPaintDevice& device)
{
    // The height of a text ("Ay") as the printer measures it: the font's ascent plus its descent, whatever
    // the letters.
    return QFontMetrics(PrintFont(paneFont), &device).height();
}

void PrintMemo(const TMemoLines& lines, const QFont& font, QPrinter& printer, TPrintControl* control)
{
    TPrintScope printing(control);
    // 1. The page layout from the printer's resolutions and page height.
    const TPageLayout page = MemoPageLayout(printer);
    const int pageWidth = printer.width();

    // 2. The job begins with its first page.
    QPainter painter;
    if (!painter.begin(&printer))
        throw EPrinterError(StartFailure(printer));
    JobEnd jobEnd(painter); // 5. The job ends also when a step fails.

    // 3. The print font and the line height.
    painter.setFont(PrintFont(font));
    painter.setPen(Qt::black);
    const int lineHeight = PrintLineHeight(font, printer);

    // 4. The lines, each wrapped at the printable width (the right margin is the left one), a page break
    // whenever a line's top would lie at or below the bottom limit and another line follows.
    const int printWidth = std::max(1, pageWidth - 2 * page.LeftMargin);
    const QFont printFont = PrintFont(font);
    int pageNumber = 1;
    if (control && control->OnPageStart)
        control->OnPageStart(pageNumber);
    int y = page.TopMargin;
    bool pageFull = false;
    QString text;
    for (int i = 0;; ++i) {
        if (control) {
            QCoreApplication::processEvents(); // Escape reaches the window here
            if (control->Aborted()) {
                printer.abort();
                break;
            }
        }
        if (!lines.Line(i, &text))
            break;
        for (const QString& part : WrapToWidth(text, printFont, printer, printWidth)) {
            if (pageFull) {
                if (!printer.newPage())
                    throw EPrinterError(QStringLiteral("The printer could not start page %1.").arg(pageNumber + 1));
                ++pageNumber;
                y = page.TopMargin;
                pageFull = false;
                if (control && control->OnPageStart)
                    control->OnPageStart(pageNumber);
            }
            painter.drawText(QRect(page.LeftMargin, y, printWidth, lineHeight),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextExpandTabs, part);
            if (control && control->OnLineDrawn)
                control->OnLineDrawn(i, pageNumber, y);
            y += lineHeight;
            pageFull = y >= page.BottomLimit;
        }
    }
}

QPrinter& CurrentPrinter()
{
    static QPrinter* printer = nullptr;
    if (!printer) {
        printer = new QPrinter(QPrinter::HighResolution);
        // The printer goes with the application object, while the printing platform is still there.
        qAddPostRoutine([] {
            delete printer;
            printer = nullptr;
        });
    }
    return *printer;
}

bool PrinterUsable(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return !printer.outputFileName().isEmpty();
    return !printer.printerName().isEmpty() && printer.isValid();
}

bool PrintPane(const QPlainTextEdit* pane, QPrinter& printer, TPrintControl& control,
               const std::function<bool(QPrinter&)>& askDialog)
{
    if (askDialog && !askDialog(printer))
        return false;
    if (!pane)
        return false;
    if (!PrinterUsable(printer))
        throw EPrinterError(QStringLiteral("There is no printer to print on. Install a printer, or choose one "
                                           "(or a file to print into) with Print Setup."));
    TPaneLines lines(*pane);
    PrintMemo(lines, pane->font(), printer, &control);
    return true;
}
