#include "db/sqlite/SqliteDriver.h"

namespace db {

QStringList SqliteConnection::splitScript(const QString& script)
{
    // The engine's own rule for where a statement ends (that of sqlite3_complete), followed in one pass: a
    // semicolon ends a statement outside quotes and comments, and inside CREATE TRIGGER only after END.
    enum Token { Semi, Space, Other, Explain, Create, Temp, Trigger, End };
    static const unsigned char next[8][8] = {
        // Semi Space Other Explain Create Temp Trigger End
        {1, 0, 2, 3, 4, 2, 2, 2}, // before the first token
        {1, 1, 2, 3, 4, 2, 2, 2}, // after a complete statement
        {1, 2, 2, 2, 2, 2, 2, 2}, // inside a statement
        {1, 3, 3, 2, 4, 2, 2, 2}, // after EXPLAIN
        {1, 4, 2, 2, 2, 4, 5, 2}, // after CREATE (TEMP)
        {6, 5, 5, 5, 5, 5, 5, 5}, // inside CREATE TRIGGER
        {6, 6, 5, 5, 5, 5, 5, 7}, // after a semicolon inside it
        {1, 7, 5, 5, 5, 5, 5, 5}, // after its END
    };
    const auto isIdChar = [](QChar c) { return c.unicode() >= 0x80 || c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    QStringList out;
    const int n = int(script.size());
    int state = 0;
    int start = 0;
    int i = 0;
    while (i < n) {
        const QChar c = script[i];
        Token token = Other;
        if (c == u';') {
            token = Semi;
            ++i;
        } else if (c == u' ' || c == u'\r' || c == u'\t' || c == u'\n' || c == u'\f') {
            token = Space;
            ++i;
        } else if (c == u'/' && i + 1 < n && script[i + 1] == u'*') {
            const int end = int(script.indexOf(QLatin1String("*/"), i + 2));
            if (end < 0)
                break; // the rest is one unfinished statement
            token = Space;
            i = end + 2;
        } else if (c == u'-' && i + 1 < n && script[i + 1] == u'-') {
            const int end = int(script.indexOf(u'\n', i + 2));
            token = Space;
            i = end < 0 ? n : end + 1;
        } else if (c == u'[' || c == u'`' || c == u'"' || c == u'\'') {
            const int end = int(script.indexOf(c == u'[' ? QChar(u']') : c, i + 1));
            if (end < 0)
                break;
            i = end + 1;
        } else if (isIdChar(c)) {
            const int begin = i;
            while (i < n && isIdChar(script[i]))
                ++i;
            const QStringView word = QStringView(script).mid(begin, i - begin);
            const auto is = [&word](const char* keyword) {
                return word.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
            };
            if (is("create"))
                token = Create;
            else if (is("temp") || is("temporary"))
                token = Temp;
            else if (is("trigger"))
                token = Trigger;
            else if (is("end"))
                token = End;
            else if (is("explain"))
                token = Explain;
        } else {
            ++i;
        }
        state = next[state][token];
        if (token == Semi && state == 1) {
            const QString stmt = script.mid(start, i - start).trimmed();
            if (stmt != QLatin1String(";"))
                out << stmt;
            start = i;
        }
    }
    const QString rest = script.mid(start).trimmed();
    if (!rest.isEmpty())
        out << rest;
    return out;
}

} // namespace db
