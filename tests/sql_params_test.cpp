#include "db/SqlParams.h"

#include <gtest/gtest.h>

namespace {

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
    const QString out = p.rewrite([](int, int param) { return QStringLiteral("?%1").arg(param + 1); });
    EXPECT_EQ(out.toStdString(), c.rewritten);
}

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

} // namespace
