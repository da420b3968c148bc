#include "db/SqlParams.h"

namespace db {

namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// The characters where a quote, a comment or a parameter can begin; the scanner steps over all others.
struct StartTable {
    bool at[128] = {};
    constexpr StartTable()
    {
        for (const char c : {'\'', '"', '`', '-', '/', ':'})
            at[int(c)] = true;
    }
};
constexpr StartTable kStarts;

bool startsSomething(char16_t c) { return c < 128 && kStarts.at[c]; }

} // namespace

ParsedSql parseSql(const QString& text)
{
    ParsedSql out;
    out.text = text;
    if (!text.contains(u':')) // most statements of a script have no parameter at all
        return out;
    const int n = int(text.size());
    const char16_t* chars = reinterpret_cast<const char16_t*>(text.constData());
    int i = 0;
    while (i < n) {
        if (!startsSomething(chars[i])) {
            ++i;
            continue;
        }
        const QChar c = text[i];
        if (c == u'\'' || c == u'"' || c == u'`') { // quoted text or name; a doubled quote stays inside
            const QChar q = c;
            ++i;
            while (i < n) {
                const int close = int(text.indexOf(q, i));
                if (close < 0) {
                    i = n;
                    break;
                }
                i = close;
                if (i + 1 < n && text[i + 1] == q) {
                    i += 2;
                    continue;
                }
                break;
            }
            ++i;
        } else if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
            while (i < n && text[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            const int end = int(text.indexOf(QLatin1String("*/"), i + 2));
            i = end < 0 ? n : end + 2;
        } else if (c == u':') {
            if (i + 1 < n && text[i + 1] == u':') { // a cast such as x::int
                i += 2;
                while (i < n && isNameChar(text[i]))
                    ++i;
            } else if (i + 1 < n && isNameStart(text[i + 1]) && (i == 0 || !isNameChar(text[i - 1]))) {
                int j = i + 1;
                while (j < n && isNameChar(text[j]))
                    ++j;
                const QString name = text.mid(i + 1, j - i - 1);
                int index = -1;
                for (int k = 0; k < out.names.size(); ++k)
                    if (out.names[k].compare(name, Qt::CaseInsensitive) == 0) {
                        index = k;
                        break;
                    }
                if (index < 0) {
                    index = int(out.names.size());
                    out.names << name;
                }
                out.occurrences.push_back({i, j - i, index});
                i = j;
            } else {
                ++i;
            }
        } else {
            ++i;
        }
    }
    return out;
}

QString ParsedSql::rewrite(const std::function<QString(int, int)>& placeholder) const
{
    if (occurrences.empty())
        return text;
    QString out;
    out.reserve(text.size() + 8);
    int pos = 0;
    for (int k = 0; k < int(occurrences.size()); ++k) {
        const ParamOccurrence& o = occurrences[k];
        out += QStringView(text).mid(pos, o.start - pos);
        out += placeholder(k, o.param);
        pos = o.start + o.length;
    }
    out += QStringView(text).mid(pos);
    return out;
}

} // namespace db
