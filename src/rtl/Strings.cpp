#include "rtl/Strings.h"

void TStrings::join()
{
    qsizetype size = 0;
    for (const QString& line : lines_)
        size += line.size() + 2;
    text_.clear();
    text_.reserve(size);
    for (const QString& line : lines_) {
        text_ += line;
        text_ += QLatin1String("\r\n");
    }
}

void TStrings::SetText(const QString& text)
{
    lines_.clear();
    if (!text.contains(u'\n') && !text.contains(u'\r')) { // one line: kept as it is, not copied
        if (!text.isEmpty())
            lines_ << text;
        join();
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
    join();
}
