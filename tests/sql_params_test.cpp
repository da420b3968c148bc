/*
 * Checks how SQL text is scanned for :name parameters and how a script is cut into statements. The
 * tables of cases go through db::parseSql() and then through rewrite(), which has to return the
 * text with nothing but the parameters replaced. The first table uses the parser's default rules,
 * while the second names the dialect, because engines differ in what counts as quoted text. The
 * other tests also cover splitScript() and the values kept by TParams, partly with very long
 * input. The tests share no state and open no database, so their order does not matter.
 */
#include "db/Params.h"
#include "db/SqlParams.h"
#include "db/sqlite/SqliteDriver.h"

#include <gtest/gtest.h>

namespace {

// names lists each parameter once, in the order of first appearance, while occurrences counts the
// places: "select :x, :y, :x" has 2 names and 3 occurrences.
struct Case {
    const char* sql;
    QStringList names;
    int occurrences;
    const char* rewritten; // with ?N placeholders
};

class SqlParams : public ::testing::TestWithParam<Case> {};

TEST_P(SqlParams, FindsNamesOutsideQuotesCommentsAndCasts)
{
    const Case& c = GetParam();
    const db::ParsedSql p = db::parseSql(QString::fromUtf8(c.sql));
    EXPECT_EQ(p.names, c.names);
    EXPECT_EQ(int(p.occurrences.size()), c.occurrences);
    // rewrite() calls this for each place found. The second argument is the index into names,
    // counted from 0, so adding 1 gives ?1 for the first name, and a repeated name gets the same
    // number again.
    const QString out = p.rewrite([](int, int param) { return QStringLiteral("?%1").arg(param + 1); });
    EXPECT_EQ(out.toStdString(), c.rewritten);
}

// A doubled quote stays inside its text, so :no in 'it''s :no' is not a parameter. The two colons
// of a cast and the colon in 12:30 do not start a name. :p1 and :P1 are one parameter, listed
// under the spelling met first. A quote that is not closed takes the rest of the text with it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SqlParams,
    ::testing::Values(
        Case{"select * from t", {}, 0, "select * from t"},
        Case{"select * from t where a = :a and b = :b", {"a", "b"}, 2, "select * from t where a = ?1 and b = ?2"},
        Case{"select :x, :y, :x", {"x", "y"}, 3, "select ?1, ?2, ?1"},
        Case{"select ':no' from t where a = :yes", {"yes"}, 1, "select ':no' from t where a = ?1"},
        Case{"select 'it''s :no' , :p", {"p"}, 1, "select 'it''s :no' , ?1"},
        Case{"select \":no\" from t", {}, 0, "select \":no\" from t"},
        Case{"select 1 -- :no\n, :p", {"p"}, 1, "select 1 -- :no\n, ?1"},
        Case{"select /* :no */ :p", {"p"}, 1, "select /* :no */ ?1"},
        Case{"select a::int, :p::text", {"p"}, 2 - 1, "select a::int, ?1::text"},
        Case{"select 12:30 from t", {}, 0, "select 12:30 from t"},
        Case{"where ID >= :P_START and ID < :P_STOP", {"P_START", "P_STOP"}, 2, "where ID >= ?1 and ID < ?2"},
        Case{"values(:p1, :P1)", {"p1"}, 2, "values(?1, ?1)"},
        Case{"select ':unterminated", {}, 0, "select ':unterminated"}));

// What is text and what is a parameter, by the rules of each engine. The rewritten text shows what reaches
// the engine: a body that keeps its own :name variables arrives unchanged.
struct DialectCase {
    db::SqlDialect dialect;
    const char* sql;
    QStringList names;
    const char* rewritten; // with ?N placeholders
};

class SqlDialects : public ::testing::TestWithParam<DialectCase> {};

TEST_P(SqlDialects, FindNamesOnlyWhereTheEngineWouldTakeAParameter)
{
    const DialectCase& c = GetParam();
    // The text becomes UTF-16 here, so places are counted in QString units and not in the bytes of
    // the literal: the two-byte \xc3\xa9 is a single unit. A mix-up would shift the placeholders
    // after such letters.
    const db::ParsedSql p = db::parseSql(QString::fromUtf8(c.sql), c.dialect);
    EXPECT_EQ(p.names, c.names);
    const QString out = p.rewrite([](int, int param) { return QStringLiteral("?%1").arg(param + 1); });
    EXPECT_EQ(out.toStdString(), c.rewritten);
}

constexpr db::SqlDialect Pg = db::SqlDialect::PostgreSql;
constexpr db::SqlDialect Fb = db::SqlDialect::Firebird;
constexpr db::SqlDialect Lite = db::SqlDialect::Sqlite;

// In E'a\'b :no' the backslash escapes the quote, so the text runs on to the next one; in the
// plain 'a\' the same quote closes it. A body opened by $fn$ ends only at the next $fn$, so the
// $x$ pair inside it is ordinary text. In Firebird's EXECUTE BLOCK, :x in the header is a
// parameter, but :X in the body is the block's own variable and stays, although the names match.
// The text q'{it's :no}' ends at the brace followed by a quote, not at the apostrophe.
INSTANTIATE_TEST_SUITE_P(
    Cases, SqlDialects,
    ::testing::Values(
        // PostgreSQL: dollar-quoted bodies, escape strings, nested comments, positional parameters.
        DialectCase{Pg, "select $$ :no $$, :p", {"p"}, "select $$ :no $$, ?1"},
        DialectCase{
            Pg, "select $fn$ x := :no; $x$ :no $x$ $fn$ || :p", {"p"}, "select $fn$ x := :no; $x$ :no $x$ $fn$ || ?1"},
        DialectCase{Pg, "do $$ begin perform :no; end $$", {}, "do $$ begin perform :no; end $$"},
        DialectCase{Pg, "select $$ :no", {}, "select $$ :no"},
        DialectCase{Pg, "select E'a\\'b :no', :p", {"p"}, "select E'a\\'b :no', ?1"},
        DialectCase{Pg, "select e'\\\\' || :p", {"p"}, "select e'\\\\' || ?1"},
        DialectCase{Pg, "select 'a\\' || :p", {"p"}, "select 'a\\' || ?1"},
        DialectCase{Pg, "select /* outer /* inner */ :no */ :p", {"p"}, "select /* outer /* inner */ :no */ ?1"},
        DialectCase{Pg, "select $1, a$b, :p::int", {"p"}, "select $1, a$b, ?1::int"},
        // An e that a cast, a name or a word took is no prefix: its quote opens a plain text.
        DialectCase{Pg, "select x::e'\\', :p", {"p"}, "select x::e'\\', ?1"},
        DialectCase{Pg, "select :pe'\\', :q", {"pe", "q"}, "select ?1'\\', ?2"},
        DialectCase{Pg, "select type'\\', :p", {"p"}, "select type'\\', ?1"},
        // Texts and names that run over many units each: the places found past them are where they stand.
        DialectCase{Pg,
                    "insert into t values ('2023-01-02 12:27:54', 'aaaaaaaaaaaaaaaaaaaaaaa', "
                    "E'bbbbbbbbbbbbbbbbbbbbbbbb\\'cc:no', \"dd:ddddddddddddddddddd\", :p)",
                    {"p"},
                    "insert into t values ('2023-01-02 12:27:54', 'aaaaaaaaaaaaaaaaaaaaaaa', "
                    "E'bbbbbbbbbbbbbbbbbbbbbbbb\\'cc:no', \"dd:ddddddddddddddddddd\", ?1)"},
        DialectCase{
            Lite,
            "insert into t values ('\xc3\xa9t\xc3\xa9 12:27:54 \xe2\x82\xac', [x:yyyyyyyyyyyyyyyyyyy], :p, :q)",
            {"p", "q"},
            "insert into t values ('\xc3\xa9t\xc3\xa9 12:27:54 \xe2\x82\xac', [x:yyyyyyyyyyyyyyyyyyy], ?1, ?2)"},
        // Firebird: the bodies of blocks, procedures and triggers keep their own variables.
        DialectCase{Fb,
                    "EXECUTE BLOCK (X INTEGER = :x) RETURNS (Y INTEGER) AS DECLARE Z INTEGER; "
                    "BEGIN Z = :X + 1; Y = :Z; SUSPEND; END",
                    {"x"},
                    "EXECUTE BLOCK (X INTEGER = ?1) RETURNS (Y INTEGER) AS DECLARE Z INTEGER; "
                    "BEGIN Z = :X + 1; Y = :Z; SUSPEND; END"},
        DialectCase{Fb,
                    "execute block returns (n integer) as begin select count(*) from t into :n; suspend; end",
                    {},
                    "execute block returns (n integer) as begin select count(*) from t into :n; suspend; end"},
        DialectCase{Fb,
                    "CREATE PROCEDURE P (A INTEGER) RETURNS (B INTEGER) AS BEGIN B = :A; SUSPEND; END",
                    {},
                    "CREATE PROCEDURE P (A INTEGER) RETURNS (B INTEGER) AS BEGIN B = :A; SUSPEND; END"},
        DialectCase{Fb,
                    "/* first */ create or alter trigger T_BI for T before insert as begin new.A = :B; end",
                    {},
                    "/* first */ create or alter trigger T_BI for T before insert as begin new.A = :B; end"},
        DialectCase{Fb,
                    "RECREATE TRIGGER T_AI FOR T AFTER INSERT AS BEGIN :x = 1; END",
                    {},
                    "RECREATE TRIGGER T_AI FOR T AFTER INSERT AS BEGIN :x = 1; END"},
        DialectCase{
            Fb, "select q'{it's :no}', :p from rdb$database", {"p"}, "select q'{it's :no}', ?1 from rdb$database"},
        DialectCase{Fb, "update T set A = :a where B = :b", {"a", "b"}, "update T set A = ?1 where B = ?2"},
        DialectCase{Fb, "select xq'}:a', :b", {"b"}, "select xq'}:a', ?1"}, // q inside a word: no prefix
        DialectCase{Fb, "select q'", {}, "select q'"},
        // SQLite: bracketed names.
        DialectCase{Lite, "select [a:b], `c:d`, :p from t", {"p"}, "select [a:b], `c:d`, ?1 from t"}));

// Time grows with the length of the text and the number of names: at these sizes a scan that searched a
// list per name, or split a script by trying every semicolon from the statement's start, would take minutes.
TEST(SqlScanning, ManyDistinctNamesAreFoundAndKeepTheirValues)
{
    const int count = 100000;
    QString sql = QStringLiteral("select ");
    for (int i = 0; i < count; ++i)
        sql += QStringLiteral(":p%1, ").arg(i);
    // Repeats the first name in the other letter case, which adds an occurrence but no name:
    // 100001 places for 100000 names. It has to be traced back to index 0, the far end of the
    // list.
    sql += QStringLiteral(":P0");
    const db::ParsedSql p = db::parseSql(sql);
    // Stops the test if names are missing, since the code below indexes params at count - 1.
    ASSERT_EQ(p.names.size(), count);
    EXPECT_EQ(int(p.occurrences.size()), count + 1);
    EXPECT_EQ(p.occurrences.back().param, 0) << "a name in other letters is the same parameter";

    TParams params;
    params.Reset(p.names);
    params[count - 1].SetAsInteger(7);
    // A second Reset() with the same names must carry the values over. The last parameter is the
    // one checked, so a match by name has to work for the whole length of the list.
    params.Reset(p.names);
    EXPECT_EQ(params[count - 1].AsInteger(), 7) << "a parameter that keeps its name keeps its value";
}

struct SplitCase {
    const char* script;
    QStringList statements;
};

// A statement keeps its semicolon and loses the blanks around it, and pieces holding nothing but a
// semicolon are dropped. A comment goes with the statement after it. Inside a trigger the
// semicolons of the body do not split: the statement ends at the semicolon after END, even with a
// blank between them, and the quoted 'end;' does not count. A quote or comment left open makes the
// rest one statement.
TEST(SqlScanning, ScriptsSplitWhereTheEngineEndsAStatement)
{
    const SplitCase cases[] = {
        {"select 1; select 2", {"select 1;", "select 2"}},
        {" ; ;select 'a;b';", {"select 'a;b';"}},
        {"select [a;b], \"c;d\", `e;f`; /* ; */ select 2;", {"select [a;b], \"c;d\", `e;f`;", "/* ; */ select 2;"}},
        {"select 1; -- c;\nselect 2;", {"select 1;", "-- c;\nselect 2;"}},
        {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN UPDATE t SET a = 1; DELETE FROM u; END; select 3;",
         {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN UPDATE t SET a = 1; DELETE FROM u; END;", "select 3;"}},
        {"create temp trigger tr after insert on t begin select 'end;'; end ;",
         {"create temp trigger tr after insert on t begin select 'end;'; end ;"}},
        {"select 1; select 'x; select 3;", {"select 1;", "select 'x; select 3;"}},
        {"select 1; /* open ; select 2;", {"select 1;", "/* open ; select 2;"}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(db::SqliteConnection::splitScript(QString::fromUtf8(c.script)), c.statements) << c.script;
}

TEST(SqlScanning, ALongScriptWithAStrayQuoteSplitsInOnePass)
{
    const int lines = 70000; // about 4 MB of text
    const QString statement = QStringLiteral("insert into t values (12345);\n");
    QString script;
    // The size is known beforehand, 2 * 70000 * 30 = 4200000 characters plus the stray quote, so
    // the appends below need not grow the buffer again.
    script.reserve(2 * lines * statement.size() + 2);
    for (int i = 0; i < lines; ++i)
        script += statement;
    script += u'\'';
    for (int i = 0; i < lines; ++i)
        script += statement;
    const QStringList split = db::SqliteConnection::splitScript(script);
    // The 70000 statements before the quote split normally. The lines after it contain no other
    // quote, so the text it opens never closes and they all form one last piece: 70001 in total.
    ASSERT_EQ(split.size(), lines + 1);
    EXPECT_TRUE(split.back().startsWith(u'\'')) << "the rest after the stray quote is one statement";
}

} // namespace
