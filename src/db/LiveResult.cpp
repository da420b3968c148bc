/*
 * Judges a SELECT by its words alone, without a full parse. tokenize() flattens the text, then
 * analyzeSelect() walks the tokens once for refused words and once by position: select list, FROM,
 * table, alias, next clause. Each doubtful shape returns the untouched result, whose possible is
 * false, so a refusal costs only the editing and not the query.
 */
#include "db/LiveResult.h"

#include <QStringList>

namespace db {

namespace {

// Words, quoted names and single punctuation marks; text literals become one token "'"; comments vanish.
QStringList tokenize(const QString& s)
{
    QStringList out;
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const int end = int(s.indexOf(QLatin1String("*/"), i + 2));
            i = end < 0 ? n : end + 2;
        } else if (c == u'\'') {
            ++i;
            // A doubled quote is part of the literal and is stepped over as a pair: 'it''s' ends
            // at its last quote and gives one token.
            while (i < n && !(s[i] == u'\'' && !(i + 1 < n && s[i + 1] == u'\'')))
                i += (s[i] == u'\'') ? 2 : 1;
            ++i;
            out << QStringLiteral("'");
        } else if (c == u'"') {
            // The quotes stay in the token, so a column named "order" is not mistaken for the
            // keyword.
            const int end = int(s.indexOf(u'"', i + 1));
            const int stop = end < 0 ? n : end + 1;
            out << s.mid(i, stop - i);
            i = stop;
        } else if (c.isLetterOrNumber() || c == u'_' || c == u'$') {
            // Dots belong to the word, so main.items is one token and arrives whole as the table
            // name.
            int j = i;
            while (j < n && (s[j].isLetterOrNumber() || s[j] == u'_' || s[j] == u'$' || s[j] == u'.'))
                ++j;
            out << s.mid(i, j - i);
            i = j;
        } else {
            out << QString(c);
            ++i;
        }
    }
    return out;
}

bool isWord(const QString& t, const char* w) { return t.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; }

bool isIdentifier(const QString& t) { return !t.isEmpty() && (t[0].isLetter() || t[0] == u'_' || t[0] == u'"'); }

} // namespace

LiveTarget analyzeSelect(const QString& sql)
{
    LiveTarget out;
    const QStringList t = tokenize(sql);
    if (t.isEmpty() || !isWord(t[0], "select"))
        return out;
    static const char* const refused[] = {"distinct",  "join",   "group", "having", "union",
                                          "intersect", "except", "minus", "count",  "sum",
                                          "avg",       "min",    "max",   "select", "into"};
    // A refused word counts wherever it stands, in the WHERE clause or as a plain column name too:
    // "select count from t" is not live.
    for (int i = 1; i < t.size(); ++i)
        for (const char* w : refused)
            if (isWord(t[i], w))
                return out;
    // The select list, up to the FROM outside parentheses: any columns and expressions. The engine tells
    // which of them show a table column; the others are shown only.
    int i = 1;
    // Depth keeps the FROM inside a call such as extract(year from d) from ending the select list.
    int depth = 0;
    for (; i < t.size(); ++i) {
        if (t[i] == QLatin1String("("))
            ++depth;
        else if (t[i] == QLatin1String(")"))
            --depth;
        else if (depth == 0 && isWord(t[i], "from"))
            break;
    }
    if (i == 1)
        return out;
    // Reached with no FROM at all, with nothing after it, or with something other than a name
    // there, such as a parenthesis.
    if (i >= t.size() - 1 || !isIdentifier(t[i + 1]))
        return out;
    const QString table = t[i + 1];
    // After the table: an optional alias, then WHERE / ORDER BY / LIMIT clauses without commas in the FROM.
    int j = i + 2;
    // In "select * from t x where ..." the table is token 3, so j is 4; x is no clause word and is
    // taken as the alias, leaving j on WHERE.
    if (j < t.size() && !isWord(t[j], "where") && !isWord(t[j], "order") && !isWord(t[j], "limit")
        && !isWord(t[j], "rows") && !isWord(t[j], "for") && t[j] != QLatin1String(";")) {
        if (isWord(t[j], "as"))
            ++j;
        // A quoted name with a schema, "S"."T", stops here, since its dot is a token of its own.
        if (j >= t.size() || !isIdentifier(t[j]))
            return out;
        ++j;
    }
    if (j < t.size() && t[j] == QLatin1String(","))
        return out;
    if (j < t.size() && !isWord(t[j], "where") && !isWord(t[j], "order") && !isWord(t[j], "limit")
        && !isWord(t[j], "rows") && t[j] != QLatin1String(";"))
        return out;
    out.possible = true;
    out.table = table;
    return out;
}

} // namespace db
