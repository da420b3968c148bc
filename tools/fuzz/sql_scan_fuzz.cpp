// Feeds arbitrary text to the :name scanner of every dialect and to the script splitter, and checks what
// must hold for any input: the places found lie in the text in order, each is a colon and a name of the
// list, putting each place back as written gives the text again, and the one-pass splitter ends statements
// where the engine's own test for a complete statement does. Built with libFuzzer (clang,
// -fsanitize=fuzzer) it is a fuzz target; built otherwise it runs seeded random inputs and stops.
#include "db/SqlParams.h"
#include "db/sqlite/SqliteDriver.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sqlite3.h>
#include <string>

namespace {

void fail(const char* what, const QString& input)
{
    std::fprintf(stderr, "%s\ninput: %s\n", what, input.toUtf8().constData());
    std::abort();
}

void checkParse(const QString& text, db::SqlDialect dialect)
{
    const db::ParsedSql p = db::parseSql(text, dialect);
    int end = 0;
    std::vector<int> used(size_t(p.names.size()), 0);
    for (const db::ParamOccurrence& o : p.occurrences) {
        if (o.start < end || o.length < 2 || o.start + o.length > text.size())
            fail("occurrences overlap or leave the text", text);
        if (o.param < 0 || o.param >= p.names.size())
            fail("occurrence names no parameter", text);
        if (text[o.start] != u':'
            || text.mid(o.start + 1, o.length - 1).compare(p.names[o.param], Qt::CaseInsensitive) != 0)
            fail("occurrence is not a colon and its name", text);
        used[size_t(o.param)] = 1;
        end = o.start + o.length;
    }
    for (int u : used)
        if (!u)
            fail("a name without a place", text);
    const QString back = p.rewrite([&](int k, int) {
        const db::ParamOccurrence& o = p.occurrences[size_t(k)];
        return text.mid(o.start, o.length);
    });
    if (back != text)
        fail("rewriting each place as written changes the text", text);
}

// The splitter as the engine's test for a complete statement gives it, tried at every semicolon (slow).
QStringList splitByEngine(const QString& script)
{
    QStringList out;
    const QByteArray text = script.toUtf8();
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != ';')
            continue;
        const QByteArray candidate = text.mid(start, i - start + 1);
        if (sqlite3_complete(candidate.constData())) {
            const QString stmt = QString::fromUtf8(candidate).trimmed();
            if (stmt != QLatin1String(";"))
                out << stmt;
            start = i + 1;
        }
    }
    const QString rest = QString::fromUtf8(text.mid(start)).trimmed();
    if (!rest.isEmpty())
        out << rest;
    return out;
}

void checkOne(const char* data, size_t size)
{
    QString text = QString::fromUtf8(data, qsizetype(size));
    for (db::SqlDialect d :
         {db::SqlDialect::Standard, db::SqlDialect::Sqlite, db::SqlDialect::Firebird, db::SqlDialect::PostgreSql})
        checkParse(text, d);
    text.replace(QChar(0), u' '); // the engine's test reads a text up to its first NUL
    if (text.size() <= 4096 && db::SqliteConnection::splitScript(text) != splitByEngine(text))
        fail("the splitter ends statements elsewhere than the engine", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    checkOne(reinterpret_cast<const char*>(data), size);
    return 0;
}

#ifndef TARNWICK_LIBFUZZER
// Random texts made of the characters that matter to the scanners: quotes, comments, dollars, colons,
// semicolons and the words that open bodies and triggers.
int main(int argc, char** argv)
{
    const unsigned long runs = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200000;
    const unsigned seed = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : std::random_device()();
    std::printf("seed %u, %lu inputs\n", seed, runs);
    std::mt19937 random(seed);
    static const char* const pieces[] = {"'",           "\"",
                                         "`",           "[",
                                         "]",           "$",
                                         "$$",          "$a$",
                                         "E'",          "e'",
                                         "q'{",         "}'",
                                         "\\",          "--",
                                         "\n",          "/*",
                                         "*/",          ":",
                                         "::",          ":a",
                                         ":B",          ":b1",
                                         ";",           " ",
                                         "x",           "1",
                                         "(",           ")",
                                         "end",         "END;",
                                         "create",      "CREATE ",
                                         "temp ",       "trigger ",
                                         "TRIGGER",     "begin ",
                                         "explain ",    "EXECUTE BLOCK",
                                         " AS ",        "as",
                                         "procedure ",  "or alter ",
                                         "select ",     "\xc3\xa9",
                                         "\xe2\x80\xa8"};
    std::uniform_int_distribution<size_t> piece(0, sizeof pieces / sizeof *pieces - 1);
    std::uniform_int_distribution<int> length(0, 40);
    for (unsigned long r = 0; r < runs; ++r) {
        std::string input;
        for (int n = length(random); n > 0; --n)
            input += pieces[piece(random)];
        checkOne(input.data(), input.size());
    }
    std::puts("ok");
    return 0;
}
#endif
