#include "db/SqlParams.h"

#include <QHash>

namespace db {

namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }
bool isTagChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; } // inside $tag$

// The characters where a quote, a comment, a parameter or (in an EXECUTE BLOCK) its body can begin; the
// scanner steps over all others.
struct StartTable {
    bool at[128] = {};
    void set(const char* chars)
    {
        for (; *chars; ++chars)
            at[int(*chars)] = true;
    }
    bool operator()(char16_t c) const { return c < 128 && at[c]; }
};

// How much of a statement may hold parameters.
enum class Scope {
    Everywhere,
    BeforeBody, // an EXECUTE BLOCK: its input parameters, up to the AS that opens its body
    Nowhere,    // a procedure, trigger, function or package: its :name are its own variables
};

// Steps over blanks and comments from i; the position of the next word and the word (letters only).
QString nextWord(const QString& text, int& i)
{
    const int n = int(text.size());
    for (;;) {
        while (i < n && text[i].isSpace())
            ++i;
        if (i + 1 < n && text[i] == u'-' && text[i + 1] == u'-') {
            while (i < n && text[i] != u'\n')
                ++i;
        } else if (i + 1 < n && text[i] == u'/' && text[i + 1] == u'*') {
            const int end = int(text.indexOf(QLatin1String("*/"), i + 2));
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    const int start = i;
    while (i < n && text[i].isLetter())
        ++i;
    return text.mid(start, i - start).toUpper();
}

Scope firebirdScope(const QString& text)
{
    int i = 0;
    QString w = nextWord(text, i);
    if (w == QLatin1String("EXECUTE"))
        return nextWord(text, i) == QLatin1String("BLOCK") ? Scope::BeforeBody : Scope::Everywhere;
    if (w == QLatin1String("CREATE")) {
        w = nextWord(text, i);
        if (w == QLatin1String("OR")) {
            if (nextWord(text, i) != QLatin1String("ALTER"))
                return Scope::Everywhere;
            w = nextWord(text, i);
        }
    } else if (w == QLatin1String("ALTER") || w == QLatin1String("RECREATE")) {
        w = nextWord(text, i);
    } else {
        return Scope::Everywhere;
    }
    return w == QLatin1String("PROCEDURE") || w == QLatin1String("TRIGGER") || w == QLatin1String("FUNCTION")
                   || w == QLatin1String("PACKAGE")
               ? Scope::Nowhere
               : Scope::Everywhere;
}

// Distinct names, found again without regard to letter case in time independent of how many there are.
class NameIndex {
public:
    explicit NameIndex(QStringList& names) : names_(names) {}

    int indexOf(const QString& name)
    {
        if (names_.size() < kListed) {
            for (int k = 0; k < names_.size(); ++k)
                if (names_[k].compare(name, Qt::CaseInsensitive) == 0)
                    return k;
            names_ << name;
            if (names_.size() == kListed)
                for (int k = 0; k < names_.size(); ++k)
                    hash_.insert(names_[k].toCaseFolded(), k);
            return int(names_.size()) - 1;
        }
        const QString key = name.toCaseFolded();
        const auto it = hash_.constFind(key);
        if (it != hash_.constEnd())
            return it.value();
        const int k = int(names_.size());
        hash_.insert(key, k);
        names_ << name;
        return k;
    }

private:
    static constexpr int kListed = 16; // up to here a list is quicker than hashing

    QStringList& names_;
    QHash<QString, int> hash_;
};

} // namespace

ParsedSql parseSql(const QString& text, SqlDialect dialect)
{
    ParsedSql out;
    out.text = text;
    if (!text.contains(u':')) // most statements of a script have no parameter at all
        return out;
    Scope scope = Scope::Everywhere;
    if (dialect == SqlDialect::Firebird) {
        scope = firebirdScope(text);
        if (scope == Scope::Nowhere)
            return out;
    }
    StartTable starts;
    starts.set("'\"-/:");
    switch (dialect) {
    case SqlDialect::Standard:
        starts.set("`");
        break;
    case SqlDialect::Sqlite:
        starts.set("`[");
        break;
    case SqlDialect::Firebird:
        starts.set(scope == Scope::BeforeBody ? "qQaA" : "qQ");
        break;
    case SqlDialect::PostgreSql:
        starts.set("eE$");
        break;
    }
    const bool nestedComments = dialect == SqlDialect::PostgreSql;
    NameIndex index(out.names);
    const int n = int(text.size());
    const char16_t* chars = reinterpret_cast<const char16_t*>(text.constData());
    // True when position i begins a word (an E'..' or q'..' prefix, the AS of a block) rather than
    // continuing one.
    const auto wordStart = [&](int i) { return i == 0 || !isNameChar(text[i - 1]); };
    int i = 0;
    while (i < n) {
        if (!starts(chars[i])) {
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
        } else if (c == u'[') { // a bracketed name
            const int close = int(text.indexOf(u']', i + 1));
            i = close < 0 ? n : close + 1;
        } else if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
            while (i < n && text[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            if (!nestedComments) {
                const int end = int(text.indexOf(QLatin1String("*/"), i + 2));
                i = end < 0 ? n : end + 2;
                continue;
            }
            int depth = 1;
            i += 2;
            while (i < n && depth > 0) {
                if (text[i] == u'*' && i + 1 < n && text[i + 1] == u'/') {
                    --depth;
                    i += 2;
                } else if (text[i] == u'/' && i + 1 < n && text[i + 1] == u'*') {
                    ++depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
        } else if ((c == u'e' || c == u'E') && i + 1 < n && text[i + 1] == u'\'' && wordStart(i)) {
            // A text with backslash escapes: \' does not end it.
            i += 2;
            while (i < n) {
                if (text[i] == u'\\') {
                    i += 2;
                } else if (text[i] == u'\'') {
                    if (i + 1 < n && text[i + 1] == u'\'') {
                        i += 2;
                        continue;
                    }
                    break;
                } else {
                    ++i;
                }
            }
            i = std::min(i + 1, n);
        } else if ((c == u'q' || c == u'Q') && i + 2 < n && text[i + 1] == u'\'' && wordStart(i)) {
            // q'<x>...<x>' with a pair of brackets or any other character as its ends.
            const QChar open = text[i + 2];
            const QChar close = open == u'('   ? u')'
                                : open == u'[' ? u']'
                                : open == u'{' ? u'}'
                                : open == u'<' ? u'>'
                                               : open;
            const QString end = QString(close) + u'\'';
            const int at = int(text.indexOf(end, i + 3));
            i = at < 0 ? n : at + 2;
        } else if (c == u'$') {
            // $tag$...$tag$ (the tag may be empty); a $ inside a word or before a digit is something else.
            if (!wordStart(i) || (i + 1 < n && text[i + 1].isDigit())) {
                ++i;
                continue;
            }
            int j = i + 1;
            while (j < n && isTagChar(text[j]))
                ++j;
            if (j < n && text[j] == u'$') {
                const QStringView tag = QStringView(text).mid(i, j - i + 1);
                const int at = int(QStringView(text).indexOf(tag, j + 1));
                i = at < 0 ? n : at + int(tag.size());
            } else {
                i = j;
            }
        } else if (c == u'a' || c == u'A') { // only looked at before the body of an EXECUTE BLOCK
            if (i + 1 < n && (text[i + 1] == u's' || text[i + 1] == u'S') && wordStart(i)
                && (i + 2 == n || !isNameChar(text[i + 2])))
                break;
            ++i;
        } else if (c == u':') {
            if (i + 1 < n && text[i + 1] == u':') { // a cast such as x::int
                i += 2;
                while (i < n && isNameChar(text[i]))
                    ++i;
            } else if (i + 1 < n && isNameStart(text[i + 1]) && (i == 0 || !isNameChar(text[i - 1]))) {
                int j = i + 1;
                while (j < n && isNameChar(text[j]))
                    ++j;
                const int param = index.indexOf(text.mid(i + 1, j - i - 1));
                out.occurrences.push_back({i, j - i, param});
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
