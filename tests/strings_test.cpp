// Splitting a text into lines and joining them again, as scripts and statements are loaded.
#include "rtl/Strings.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* text;
    QStringList lines;
};

class StringLines : public ::testing::TestWithParam<Case> {};

TEST_P(StringLines, EndAtLfCrLfOrALoneCr)
{
    TStrings s;
    s.SetText(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(s.Lines(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, StringLines,
                         ::testing::Values(Case{"", {}}, Case{"one", {"one"}}, Case{"a\nb", {"a", "b"}},
                                           Case{"a\n", {"a"}}, Case{"\n", {""}}, Case{"a\r\nb\r\n", {"a", "b"}},
                                           Case{"a\rb\r", {"a", "b"}}, Case{"a\r\rb", {"a", "", "b"}},
                                           Case{"a\n\r\nb", {"a", "", "b"}}, Case{"a\r\n\nb\r", {"a", "", "b"}},
                                           Case{"x\ry\nz", {"x", "y", "z"}},
                                           // Line ends on both sides of eight units and deep in a long line.
                                           Case{"1234567\r\n89abcdef\rg", {"1234567", "89abcdef", "g"}},
                                           Case{"12345678\n123456789abcdefgh\r", {"12345678", "123456789abcdefgh"}},
                                           Case{"insert into t values ('\xc3\xa9t\xc3\xa9', 12:00)\r\nnext line",
                                                {"insert into t values ('\xc3\xa9t\xc3\xa9', 12:00)", "next line"}}));

TEST(StringLines, JoinWithCrLfAfterEachLine)
{
    TStrings s;
    s.SetText(QStringLiteral("select 1\nfrom t"));
    EXPECT_EQ(s.Text(), QStringLiteral("select 1\r\nfrom t\r\n"));
    EXPECT_EQ(s.Count(), 2);
}

} // namespace
