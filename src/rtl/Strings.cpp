#include "rtl/Strings.h"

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
    int start = 0;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines_ << text.mid(start, i - start);
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines_ << text.mid(start);
}
