// Printing a text pane: the page layout from the printer's resolution, the line height of the pane's font on
// the printer, the page breaks, the abort between lines and the two print entries. The printer is a real
// PDF printer; pages and line positions are read from the routine's page and line reports.
#include "support/TempFolder.h"
#include "support/WindowFixture.h"
#include "window/PrntMemo.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QPageSize>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

struct DrawnLine {
    int line;
    int page;
    int y;
};

// What a print job drew, as the routine reports it.
struct PrintRecord {
    int pages = 0;
    std::vector<DrawnLine> lines;

    void Follow(TPrintControl& control)
    {
        control.OnPageStart = [this](int page) { pages = page; };
        control.OnLineDrawn = [this](int line, int page, int y) { lines.push_back({line, page, y}); };
    }
};

QStringList Numbered(int n)
{
    QStringList lines;
    for (int i = 1; i <= n; ++i)
        lines << QStringLiteral("Line %1").arg(i);
    return lines;
}

class PrintMemoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        printer = Printer(folder.sub(QStringLiteral("out.pdf")));
    }

    // A PDF printer of 600 dots per inch on a page of 8 x 11 inches (4800 x 6600 dots), all printable.
    static std::unique_ptr<QPrinter> Printer(const QString& file)
    {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(file);
        p->setResolution(600);
        p->setPageSize(QPageSize(QSizeF(8, 11), QPageSize::Inch, QStringLiteral("Test page")));
        p->setFullPage(true);
        p->setPageMargins(QMarginsF(0, 0, 0, 0));
        return p;
    }

    // A monospaced font whose "Ay" is 50 dots high on the printer.
    QFont FontOfLineHeight(int dots) const
    {
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        for (int hundredths = 300; hundredths <= 1200; ++hundredths) {
            font.setPointSizeF(hundredths / 100.0);
            if (PrintLineHeight(font, *printer) == dots)
                return font;
        }
        ADD_FAILURE() << "no font size gives a line height of " << dots << " dots";
        return font;
    }

    TempFolder folder;
    std::unique_ptr<QPrinter> printer;
};

TEST_F(PrintMemoTest, TheTestPrinterHasTheSizeAndResolutionOfTheLayoutCase)
{
    EXPECT_EQ(printer->width(), 4800);
    EXPECT_EQ(printer->height(), 6600);
    EXPECT_EQ(printer->logicalDpiX(), 600);
    EXPECT_EQ(printer->logicalDpiY(), 600);
}

struct LayoutCase {
    int dpiX, dpiY, pageHeight;
    int left, top, bottom;
};

TEST_F(PrintMemoTest, MarginsComeFromThePrintersResolution)
{
    const LayoutCase cases[] = {
        {600, 600, 6600, 450, 600, 6000},
        {300, 300, 3300, 225, 300, 3000},
        {150, 150, 1650, 112, 150, 1500}, // three quarters of 150 rounded down
        {203, 406, 4000, 152, 406, 3594}, // a horizontal and a vertical resolution of their own
    };
    for (const LayoutCase& c : cases) {
        const TPageLayout page = MemoPageLayout(c.dpiX, c.dpiY, c.pageHeight);
        EXPECT_EQ(page.LeftMargin, c.left) << c.dpiX;
        EXPECT_EQ(page.TopMargin, c.top) << c.dpiY;
        EXPECT_EQ(page.BottomLimit, c.bottom) << c.pageHeight;
    }
    const TPageLayout page = MemoPageLayout(*printer);
    EXPECT_EQ(page.LeftMargin, 450);
    EXPECT_EQ(page.TopMargin, 600);
    EXPECT_EQ(page.BottomLimit, 6000);
}

TEST_F(PrintMemoTest, TheLineHeightIsThatOfTheFontAtThePrintersResolution)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSize(10);
    const int height = PrintLineHeight(font, *printer);
    // Ten points are 10/72 of an inch: about 83 dots at 600 dots per inch, and a line is a little higher.
    EXPECT_GT(height, 83);
    EXPECT_LT(height, 2 * 83);
    // A font sized in screen pixels prints at the size it has on the screen.
    QFont pixels = font;
    pixels.setPixelSize(20);
    EXPECT_GT(PrintFont(pixels).pointSizeF(), 0);
    EXPECT_EQ(PrintFont(font).pointSizeF(), 10);
}

TEST_F(PrintMemoTest, A50DotLineGives108LinesAPageAndLine109StartsPage2)
{
    const QFont font = FontOfLineHeight(50);
    const QStringList text = Numbered(109);
    TPrintControl control;
    PrintRecord record;
    record.Follow(control);
    PrintMemo(TStringListLines(text), font, *printer, &control);

    ASSERT_EQ(record.lines.size(), 109u);
    for (int i = 0; i < 108; ++i) {
        EXPECT_EQ(record.lines[size_t(i)].page, 1) << i;
        EXPECT_EQ(record.lines[size_t(i)].y, 600 + 50 * i) << i;
    }
    EXPECT_EQ(record.lines[107].y, 5950); // the last line of a page reaches into the bottom margin
    EXPECT_EQ(record.lines[108].page, 2);
    EXPECT_EQ(record.lines[108].y, 600);
    EXPECT_EQ(record.pages, 2);
    EXPECT_FALSE(control.Printing());
    EXPECT_FALSE(control.Aborted());
    EXPECT_GT(QFileInfo(folder.sub(QStringLiteral("out.pdf"))).size(), 0);
}

struct PageCase {
    int lines;
    int pages;
};

TEST_F(PrintMemoTest, AnExactPageIsNotFollowedByABlankPage)
{
    const QFont font = FontOfLineHeight(50);
    const PageCase cases[] = {{1, 1}, {107, 1}, {108, 1}, {109, 2}, {216, 2}, {217, 3}};
    for (const PageCase& c : cases) {
        auto p = Printer(folder.sub(QStringLiteral("pages%1.pdf").arg(c.lines)));
        const QStringList text = Numbered(c.lines);
        TPrintControl control;
        PrintRecord record;
        record.Follow(control);
        PrintMemo(TStringListLines(text), font, *p, &control);
        EXPECT_EQ(record.pages, c.pages) << c.lines << " lines";
        EXPECT_EQ(int(record.lines.size()), c.lines);
        EXPECT_EQ(record.lines.back().page, c.pages) << c.lines << " lines";
    }
}

TEST_F(PrintMemoTest, AnAbortStopsBeforeTheNextLineAndEndsTheJob)
{
    const QStringList text = Numbered(300);
    TPrintControl control;
    PrintRecord record;
    record.Follow(control);
    bool printingSeen = false;
    control.OnLineDrawn = [&](int line, int page, int y) {
        record.lines.push_back({line, page, y});
        printingSeen = control.Printing();
        if (line == 9)
            control.Abort(); // as Escape does from the window's key handling
    };
    PrintMemo(TStringListLines(text), FontOfLineHeight(50), *printer, &control);
    EXPECT_TRUE(printingSeen);
    EXPECT_EQ(record.lines.size(), 10u);
    EXPECT_TRUE(control.Aborted());
    EXPECT_FALSE(control.Printing());

    // The next job starts unaborted, and an abort asked while nothing prints is no abort.
    control.Abort();
    record = PrintRecord();
    record.Follow(control);
    auto again = Printer(folder.sub(QStringLiteral("again.pdf")));
    PrintMemo(TStringListLines(text), FontOfLineHeight(50), *again, &control);
    EXPECT_FALSE(control.Aborted());
    EXPECT_EQ(record.lines.size(), 300u);
}

TEST_F(PrintMemoTest, ALineAddedWhileTheJobPrintsIsPrintedWhenTheJobReachesIt)
{
    QStringList text = Numbered(3);
    TPrintControl control;
    PrintRecord record;
    control.OnLineDrawn = [&](int line, int page, int y) {
        record.lines.push_back({line, page, y});
        if (line == 1)
            text << QStringLiteral("written while printing");
    };
    PrintMemo(TStringListLines(text), FontOfLineHeight(50), *printer, &control);
    EXPECT_EQ(record.lines.size(), 4u);
}

TEST_F(PrintMemoTest, APrinterThatCannotStartRaisesAndLeavesNoJobRunning)
{
    auto broken = Printer(folder.sub(QStringLiteral("no such folder/out.pdf")));
    const QStringList text = Numbered(3);
    TPrintControl control;
    PrintRecord record;
    record.Follow(control);
    EXPECT_THROW(PrintMemo(TStringListLines(text), QFont(), *broken, &control), EPrinterError);
    EXPECT_FALSE(control.Printing());
    EXPECT_TRUE(record.lines.empty());
}

// A pane of the window: wraps long lines at its width, without a horizontal scroll bar.
std::unique_ptr<QPlainTextEdit> Pane(const QString& text)
{
    auto pane = std::make_unique<QPlainTextEdit>();
    pane->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->resize(220, 300);
    pane->setPlainText(text);
    pane->show();
    return pane;
}

QStringList ReadAll(const TMemoLines& lines)
{
    QStringList out;
    QString text;
    for (int i = 0; lines.Line(i, &text); ++i)
        out << text;
    return out;
}

TEST_F(PrintMemoTest, APaneGivesItsLinesAsItShowsThem)
{
    const QString longLine = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu "
                                            "nu xi omicron pi rho sigma tau upsilon phi chi psi omega");
    auto pane = Pane(QStringLiteral("first\n") + longLine + QStringLiteral("\nlast\n"));
    const QStringList lines = ReadAll(TPaneLines(*pane));
    ASSERT_GT(lines.size(), 3) << "the long line shows as several lines";
    EXPECT_EQ(lines.first(), QStringLiteral("first"));
    EXPECT_EQ(lines.last(), QStringLiteral("last")) << "the empty line after the final line break is no line";
    EXPECT_EQ(lines.mid(1, lines.size() - 2).join(QString()), longLine);
    for (const QString& l : lines.mid(1, lines.size() - 2))
        EXPECT_LT(l.size(), longLine.size());

    // Reading a line again, or back, gives the same text as reading on.
    TPaneLines paneLines(*pane);
    QString text;
    ASSERT_TRUE(paneLines.Line(2, &text));
    EXPECT_EQ(text, lines[2]);
    ASSERT_TRUE(paneLines.Line(0, &text));
    EXPECT_EQ(text, lines[0]);
    EXPECT_FALSE(paneLines.Line(int(lines.size()), &text));

    auto empty = Pane(QString());
    EXPECT_TRUE(ReadAll(TPaneLines(*empty)).isEmpty());
}

TEST_F(PrintMemoTest, TheMenuEntryPrintsAfterTheDialogAndTheToolBarEntryAtOnce)
{
    auto pane = Pane(QStringLiteral("one\ntwo\nthree"));
    pane->setFont(FontOfLineHeight(50));
    struct Case {
        const char* entry;
        const QPlainTextEdit* pane;
        int dialogAnswer; // -1: no dialog (the tool-bar entry); 0: cancelled; 1: confirmed
        bool printed;
        int dialogs;
    };
    const Case cases[] = {
        {"tool bar", pane.get(), -1, true, 0},
        {"menu, confirmed", pane.get(), 1, true, 1},
        {"menu, cancelled", pane.get(), 0, false, 1},
        {"tool bar on a page without a pane", nullptr, -1, false, 0},
    };
    for (const Case& c : cases) {
        auto p = Printer(folder.sub(QStringLiteral("entry.pdf")));
        TPrintControl control;
        PrintRecord record;
        record.Follow(control);
        int dialogs = 0;
        std::function<bool(QPrinter&)> dialog;
        if (c.dialogAnswer >= 0)
            dialog = [&](QPrinter& asked) {
                ++dialogs;
                EXPECT_EQ(&asked, p.get());
                return c.dialogAnswer == 1;
            };
        EXPECT_EQ(PrintPane(c.pane, *p, control, dialog), c.printed) << c.entry;
        EXPECT_EQ(dialogs, c.dialogs) << c.entry;
        EXPECT_EQ(record.lines.size(), c.printed ? 3u : 0u) << c.entry;
        if (c.printed) {
            EXPECT_EQ(record.lines[2].y, 700) << c.entry << ": the pane's font";
        }
    }
}

// The text layer of a PDF file, by poppler's pdftotext.
QString PdfText(const QString& file)
{
    QProcess extract;
    extract.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), file, QStringLiteral("-")});
    if (!extract.waitForFinished(60000) || extract.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed (scripts/setup installs poppler-utils): "
                      << extract.readAllStandardError().toStdString();
        return QString();
    }
    return QString::fromUtf8(extract.readAllStandardOutput());
}

QString WithoutBlanks(QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); }

TEST_F(PrintMemoTest, LongLinesWrapAtThePrintableWidthAndLoseNoText)
{
    // Log lines of 113 and 212 characters, with words and without, as a pane shows them unwrapped.
    QString words;
    for (int i = 0; words.size() < 212; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    words.truncate(212);
    const QString numbers = [] {
        QString s;
        for (int i = 0; s.size() < 113; ++i)
            s += QString::number(i % 10);
        return s.left(113);
    }();
    const QStringList text = {QStringLiteral("short line"), words, numbers, QStringLiteral("last line")};
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSize(10);

    struct Case {
        const char* name;
        QPageSize size;
        QPageLayout::Orientation orientation;
    } cases[] = {
        {"A4", QPageSize(QPageSize::A4), QPageLayout::Portrait},
        {"A4 landscape", QPageSize(QPageSize::A4), QPageLayout::Landscape},
        {"letter", QPageSize(QPageSize::Letter), QPageLayout::Portrait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = folder.sub(QStringLiteral("wrap.pdf"));
        QFile::remove(file);
        QPrinter p(QPrinter::HighResolution);
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(file);
        p.setPageSize(c.size);
        p.setPageOrientation(c.orientation);

        TPrintControl control;
        PrintRecord record;
        record.Follow(control);
        PrintMemo(TStringListLines(text), font, p, &control);
        ASSERT_GT(record.lines.size(), text.size()) << "the long lines wrap";

        // Every part of a wrapped line fits between the margins, the right one as wide as the left.
        const TPageLayout page = MemoPageLayout(p);
        const int printWidth = p.width() - 2 * page.LeftMargin;
        const QFontMetrics metrics(PrintFont(font), &p);
        for (const QString& line : text) {
            const QStringList parts = WrapToWidth(line, PrintFont(font), p, printWidth);
            EXPECT_EQ(parts.join(QString()), line);
            for (const QString& part : parts)
                EXPECT_LE(metrics.horizontalAdvance(part.trimmed()), printWidth) << part.toStdString();
        }

        // The printed page holds every character, in order.
        const QString printed = WithoutBlanks(PdfText(file));
        for (const QString& line : text)
            EXPECT_TRUE(printed.contains(WithoutBlanks(line))) << line.toStdString();
    }
}

TEST_F(PrintMemoTest, WithoutAUsablePrinterPrintingSaysSo)
{
    auto pane = Pane(QStringLiteral("one"));
    QPrinter noFile(QPrinter::HighResolution);
    noFile.setOutputFormat(QPrinter::PdfFormat); // a PDF printer that was given no file
    noFile.setOutputFileName(QString());
    EXPECT_FALSE(PrinterUsable(noFile));
    EXPECT_TRUE(PrinterUsable(*printer));
    TPrintControl control;
    EXPECT_THROW(PrintPane(pane.get(), noFile, control), EPrinterError);
    EXPECT_FALSE(control.Printing());
    // A page without a pane prints nothing and asks for no printer.
    EXPECT_FALSE(PrintPane(nullptr, noFile, control));
}

class PrintEntries : public WindowFixture {};

TEST_F(PrintEntries, TheToolBarPrintWithoutAPrinterShowsWhy)
{
    TMainForm& f = Start();
    SqlPage(f).memo()->setPlainText(QStringLiteral("select 1"));
    CurrentPrinter().setOutputFormat(QPrinter::PdfFormat);
    CurrentPrinter().setOutputFileName(QString());
    Trigger("ac_FilePrint");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].type, TMsgType::Error);
    EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral("no printer"))) << dialogs.boxes[0].text.toStdString();
}

} // namespace
