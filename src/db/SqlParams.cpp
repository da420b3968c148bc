#include "db/SqlParams.h"

#include <QHash>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace db {

namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }
bool isTagChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; } // inside $tag$

// The characters where a quote, a comment, a parameter or (in an EXECUTE BLOCK) its body can begin; the
// scanner steps over all others, sixteen units at a time. Every one of them is ASCII.
struct StartTable {
    bool at[128] = {};
#ifdef __SSE2__
    __m128i wanted[8]; // each character in every byte, made once per scan
#endif
    int count = 0;
    void set(const char* chars)
    {
        for (; *chars; ++chars) {
            at[int(*chars)] = true;
#ifdef __SSE2__
            wanted[count] = _mm_set1_epi8(*chars);
#endif
            ++count;
        }
    }
    bool operator()(char16_t c) const { return c < 128 && at[c]; }
};

#ifdef __SSE2__
// Sixteen units as bytes: an ASCII unit stays itself, any other becomes 0x00 or 0xff (saturated), which is
// none of the characters looked for.
inline __m128i sixteenUnits(const char16_t* p)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
    return _mm_packus_epi16(a, b);
}

template <int N>
int findAnyOf(const char16_t* chars, int i, int n, const __m128i* wanted)
{
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = sixteenUnits(chars + i);
        __m128i hit = _mm_cmpeq_epi8(bytes, wanted[0]);
        for (int k = 1; k < N; ++k)
            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(bytes, wanted[k]));
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0)
            return i + __builtin_ctz(unsigned(mask));
    }
    return i;
}
#endif

// The first position from i on that holds one of the table's characters, or n.
int nextStart(const char16_t* chars, int i, int n, const StartTable& starts)
{
#ifdef __SSE2__
    switch (starts.count) {
    case 5:
        i = findAnyOf<5>(chars, i, n, starts.wanted);
        break;
    case 6:
        i = findAnyOf<6>(chars, i, n, starts.wanted);
        break;
    case 7:
        i = findAnyOf<7>(chars, i, n, starts.wanted);
        break;
    default:
        break;
    }
#endif
    for (; i < n; ++i)
        if (starts(chars[i]))
            return i;
    return n;
}

// The first position from i on that holds the ASCII unit c, or n.
int nextUnit(const char16_t* chars, int i, int n, char16_t c)
{
#ifdef __SSE2__
    if (i + 16 <= n) {
        const __m128i wanted = _mm_set1_epi8(char(c));
        i = findAnyOf<1>(chars, i, n, &wanted);
    }
#endif
    for (; i < n; ++i)
        if (chars[i] == c)
            return i;
    return n;
}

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
    const int n = int(text.size());
    const char16_t* chars = reinterpret_cast<const char16_t*>(text.constData());
    if (nextUnit(chars, 0, n, u':') == n) // most statements of a script have no parameter at all
        return out;
    Scope scope = Scope::Everywhere;
    if (dialect == SqlDialect::Firebird) {
        scope = firebirdScope(text);
        if (scope == Scope::Nowhere)
            return out;
    }
    StartTable starts;
    starts.set("'\"-/:");
    // The prefix of an E'...' (PostgreSQL) or q'...' (Firebird) text is looked at where its quote stands.
    char16_t prefix = 0;
    switch (dialect) {
    case SqlDialect::Standard:
        starts.set("`");
        break;
    case SqlDialect::Sqlite:
        starts.set("`[");
        break;
    case SqlDialect::Firebird:
        if (scope == Scope::BeforeBody)
            starts.set("aA");
        prefix = u'q';
        break;
    case SqlDialect::PostgreSql:
        starts.set("$");
        prefix = u'e';
        break;
    }
    const bool nestedComments = dialect == SqlDialect::PostgreSql;
    NameIndex index(out.names);
    // True when position i begins a word (an E'..' or q'..' prefix, the AS of a block) rather than
    // continuing one.
    const auto wordStart = [&](int i) { return i == 0 || !isNameChar(text[i - 1]); };
    // Where the scanner last came out of a quote, a comment or a name: the units from there on were
    // stepped over one by one, so the one before a quote may be its prefix.
    int plain = 0;
    int i = 0;
    for (;;) {
        i = nextStart(chars, i, n, starts);
        if (i >= n)
            break;
        const QChar c = text[i];
        if (c == u'\'' && prefix && i - 1 >= plain && (chars[i - 1] | 0x20) == prefix && wordStart(i - 1)
            && (prefix == u'e' || i + 1 < n)) {
            if (prefix == u'e') {
                // A text with backslash escapes: \' does not end it.
                ++i;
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
            } else {
                // q'<x>...<x>' with a pair of brackets or any other character as its ends.
                const QChar open = text[i + 1];
                const QChar close = open == u'('   ? u')'
                                    : open == u'[' ? u']'
                                    : open == u'{' ? u'}'
                                    : open == u'<' ? u'>'
                                                   : open;
                const QString end = QString(close) + u'\'';
                const int at = int(text.indexOf(end, i + 2));
                i = at < 0 ? n : at + 2;
            }
            plain = i;
        } else if (c == u'\'' || c == u'"' || c == u'`') { // quoted text or name; a doubled quote stays inside
            const char16_t q = c.unicode();
            ++i;
            for (;;) {
                i = nextUnit(chars, i, n, q);
                if (i + 1 < n && chars[i + 1] == q) {
                    i += 2;
                    continue;
                }
                break;
            }
            i = std::min(i + 1, n);
            plain = i;
        } else if (c == u'[') { // a bracketed name
            const int close = nextUnit(chars, i + 1, n, u']');
            i = std::min(close + 1, n);
            plain = i;
        } else if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
            while (i < n && text[i] != u'\n')
                ++i;
            plain = i;
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            if (!nestedComments) {
                const int end = int(text.indexOf(QLatin1String("*/"), i + 2));
                i = end < 0 ? n : end + 2;
                plain = i;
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
            plain = i;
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
            plain = i;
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
                plain = i;
            } else if (i + 1 < n && isNameStart(text[i + 1]) && (i == 0 || !isNameChar(text[i - 1]))) {
                int j = i + 1;
                while (j < n && isNameChar(text[j]))
                    ++j;
                const int param = index.indexOf(text.mid(i + 1, j - i - 1));
                out.occurrences.push_back({i, j - i, param});
                i = j;
                plain = i;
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
