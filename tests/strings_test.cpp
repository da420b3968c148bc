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

// A script read from its bytes has the same lines, each with CR LF after it as a statement's text takes
// it; the joined text of any text is what joining its lines gives, and a line with its CR LF is its own.
TEST_P(StringLines, ScriptLinesFromBytesAndJoinedTextsAgreeWithTheSplit)
{
    const QByteArray bytes(GetParam().text);
    TScriptLines script;
    script.SetUtf8(bytes);
    TStrings s;
    s.SetText(QString::fromUtf8(bytes));
    ASSERT_EQ(script.Count(), s.Count());
    for (int i = 0; i < script.Count(); ++i) {
        const QString& line = s.Lines()[i];
        EXPECT_EQ(script.Line(i), line);
        EXPECT_EQ(script.Statement(i), line.isEmpty() ? QString() : line + QStringLiteral("\r\n"));
        EXPECT_EQ(TStrings::JoinedText(script.Statement(i)),
                  line.isEmpty() ? QString() : line + QStringLiteral("\r\n"));
    }
    EXPECT_EQ(TStrings::JoinedText(QString::fromUtf8(bytes)), s.Text());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringLines,
    ::testing::Values(Case{"", {}}, Case{"one", {"one"}}, Case{"a\nb", {"a", "b"}}, Case{"a\n", {"a"}},
                      Case{"\n", {""}}, Case{"a\r\nb\r\n", {"a", "b"}}, Case{"a\rb\r", {"a", "b"}},
                      Case{"a\r\rb", {"a", "", "b"}}, Case{"a\n\r\nb", {"a", "", "b"}},
                      Case{"a\r\n\nb\r", {"a", "", "b"}}, Case{"x\ry\nz", {"x", "y", "z"}},
                      // Line ends on both sides of a block of units and deep in a long line.
                      Case{"1234567\r\n89abcdef\rg", {"1234567", "89abcdef", "g"}},
                      Case{"12345678\n123456789abcdefgh\r", {"12345678", "123456789abcdefgh"}},
                      Case{"insert into t values ('\xc3\xa9t\xc3\xa9', 12:00)\r\nnext line",
                           {"insert into t values ('\xc3\xa9t\xc3\xa9', 12:00)", "next line"}},
                      // A mark of byte order, and bytes that are no UTF-8, at line ends.
                      Case{"\xef\xbb\xbfselect 1\n", {"\xef\xbb\xbfselect 1"}},
                      Case{"bad \xe2\x82\nnext \xff\r\n\xc3",
                           {"bad \xef\xbf\xbd\xef\xbf\xbd", "next \xef\xbf\xbd", "\xef\xbf\xbd"}},
                      Case{"0123456789abcdefghij\r\n\r\n", {"0123456789abcdefghij", ""}},
                      // Units whose low byte is a line end's (U+010A, U+010D) end none.
                      Case{"0123456789abcd\xc4\x8a\xc4\x8dxyz\nend", {"0123456789abcd\xc4\x8a\xc4\x8dxyz", "end"}}));

TEST(StringLines, JoinWithCrLfAfterEachLine)
{
    TStrings s;
    s.SetText(QStringLiteral("select 1\nfrom t"));
    EXPECT_EQ(s.Text(), QStringLiteral("select 1\r\nfrom t\r\n"));
    EXPECT_EQ(s.Count(), 2);
}

} // namespace
