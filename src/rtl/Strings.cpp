#include "rtl/Strings.h"

#include <cstring>

QString TStrings::Text() const
{
    qsizetype size = 0;
    for (const QString& line : lines_)
        size += line.size() + 2;
    QString out;
    out.reserve(size);
    for (const QString& line : lines_) {
        out += line;
        out += QLatin1String("\r\n");
    }
    return out;
}

void TStrings::SetText(const QString& text)
{
    lines_.clear();
    if (!text.contains(u'\n') && !text.contains(u'\r')) { // one line: kept as it is, not copied
        if (!text.isEmpty())
            lines_ << text;
        return;
    }
    // A line ends at LF, CR LF or a lone CR. The library's searches look at many characters at once, which
    // matters for a script of several megabytes.
    const qsizetype n = text.size();
    qsizetype start = 0;
    qsizetype lf = -1; // the next LF at or after start, or n when there is none
    while (start < n) {
        if (lf < start) {
            lf = text.indexOf(u'\n', start);
            if (lf < 0)
                lf = n;
        }
        const qsizetype cr = QStringView(text).mid(start, lf - start).indexOf(u'\r');
        if (cr < 0) {
            lines_ << text.mid(start, lf - start);
            start = lf + 1;
        } else {
            lines_ << text.mid(start, cr);
            start += cr + 1;
            if (start == lf) // CR LF
                start = lf + 1;
        }
    }
}

// The same line ends as SetText: LF, CR LF and a lone CR each end a line, and a last line without an end
// counts too.
int TStrings::CountLines(const QByteArray& utf8)
{
    int lines = 0;
    const char* p = utf8.constData(); // the start of the line in hand
    const char* const end = p + utf8.size();
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', size_t((lf ? lf : end) - p)));
        if (cr)
            p = cr + 1 < end && cr[1] == '\n' ? cr + 2 : cr + 1;
        else if (lf)
            p = lf + 1;
        else
            break;
        ++lines;
    }
    return lines + (p < end ? 1 : 0);
}
