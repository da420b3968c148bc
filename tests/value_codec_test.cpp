// The data layer's one reading of values: the kind of a bound value, and the date-time text the drivers,
// the fields and the grids read and write.
#include "db/DateTimeText.h"
#include "db/Value.h"
#include "db/Values.h"

#include <QDateTime>
#include <QStringList>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

// `expected` is compared only when `valid` is true; the refused rows leave it as a default
// QDateTime, which has no Julian day to compare with.
struct TextCase {
    const char* text;
    bool valid;
    QDateTime expected; // when valid
};

TEST(DateTimeText, ReadsTheFormsEveryEngineWritesAndRefusesTheRest)
{
    // The day is the last one of February in a leap year, so the accepted rows need the leap rule,
    // and the refused 2023-02-29 shows that the rule looks at the year.
    const QDate day(2024, 2, 29);
    const TextCase cases[] = {
        {"2024-02-29 13:45:06.789", true, QDateTime(day, QTime(13, 45, 6, 789))}, // as written
        {"2024-02-29T13:45:06.789", true, QDateTime(day, QTime(13, 45, 6, 789))},
        {"2024-02-29 13:45:06", true, QDateTime(day, QTime(13, 45, 6))},
        {"2024-02-29 13:45", true, QDateTime(day, QTime(13, 45))},
        {"2024-02-29", true, QDateTime(day, QTime(0, 0))},
        {"2024-02-29 13:45:06.789123", true, QDateTime(day, QTime(13, 45, 6, 789))}, // finer than ms: cut
        {"2024-02-29 13:45:06.5", true, QDateTime(day, QTime(13, 45, 6, 500))},
        {"2024-02-29 13:45:06+01", true, QDateTime(day, QTime(13, 45, 6))}, // zone dropped
        {"2024-02-29 13:45:06.25-03:30", true, QDateTime(day, QTime(13, 45, 6, 250))},
        {"0001-01-01 00:00:00", true, QDateTime(QDate(1, 1, 1), QTime(0, 0))},
        {"9999-12-31 23:59:59.999", true, QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999))},
        {"2023-02-29", false, {}},
        {"2024-13-01", false, {}},
        {"0000-01-01", false, {}},
        {"2024-02-29 24:00:00", false, {}},
        {"2024-02-29 13:60", false, {}},
        {"2024-02-29 13:45:06 BC", false, {}},
        {"2024-02-29x", false, {}},
        {"2024-02-29 13", false, {}},
        {"infinity", false, {}},
        {"", false, {}},
        {"24-02-29", false, {}},
    };
    for (const TextCase& c : cases) {
        // No row expects -1 for either number, so a read that returns true without storing its
        // results fails the comparisons below.
        int64_t jd = -1;
        int ms = -1;
        // The length is handed over separately, so the row with an empty text goes in with length
        // 0.
        const bool read = db::parseDateTimeText(c.text, std::strlen(c.text), jd, ms);
        EXPECT_EQ(read, c.valid) << c.text;
        // A wrong verdict is already reported above. The numbers are compared only when the text
        // was read and should have been, since a refusal promises nothing about them here.
        if (read && c.valid) {
            EXPECT_EQ(jd, c.expected.date().toJulianDay()) << c.text;
            // The time is a count of milliseconds from midnight: 13:45:06.789 is 13*3600 + 45*60 +
            // 6 = 49506 seconds, so 49506789. A zone suffix leaves the count as written; +01 does
            // not move it by an hour.
            EXPECT_EQ(ms, c.expected.time().msecsSinceStartOfDay()) << c.text;
        }
    }
}

// Writer and reader live through the whole loop, so each value meets whatever the last one left in
// them. The first two values are equal and take the repeated path, the third changes both day and
// time. Its single millisecond must be written as .001, with the leading zeros.
TEST(DateTimeText, WhatIsWrittenReadsBackAndARepeatedTextIsReadAlike)
{
    db::DateTimeText texts;
    db::DateTimeTextReader reader;
    for (const QDateTime& dt :
         {QDateTime(QDate(2024, 2, 29), QTime(13, 45, 6, 789)), QDateTime(QDate(2024, 2, 29), QTime(13, 45, 6, 789)),
          QDateTime(QDate(1858, 11, 17), QTime(0, 0, 0, 1))}) {
        // The text comes as a view, so it is compared and read back within the same turn, before
        // `of` is called again.
        const std::string_view t = texts.of(dt);
        EXPECT_EQ(QString::fromLatin1(t.data(), qsizetype(t.size())),
                  dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
        int64_t jd = 0;
        int ms = 0;
        // The rebuilt QDateTime below means something only after a successful read, so a refusal
        // ends the test here.
        ASSERT_TRUE(reader.read(t.data(), t.size(), jd, ms));
        EXPECT_EQ(QDateTime(QDate::fromJulianDay(jd), QTime::fromMSecsSinceStartOfDay(ms)), dt);
    }
    int64_t jd = 0;
    int ms = 0;
    // The reader has just read a good text, which is what makes this refusal worth testing; 8 is
    // the length of "nonsense".
    EXPECT_FALSE(reader.read("nonsense", 8, jd, ms)) << "a text it cannot read is never taken from the last one";
}

TEST(DateTimeText, TextGivenByHandReadsInTheIsoForms)
{
    const QDate day(2024, 2, 29);
    // Blanks around the text are ignored, and the T between date and time is accepted as well as a
    // blank.
    EXPECT_EQ(db::dateTimeFromText(QStringLiteral(" 2024-02-29T13:45:06.789 ")), QDateTime(day, QTime(13, 45, 6, 789)));
    EXPECT_EQ(db::dateTimeFromText(QStringLiteral("2024-02-29 13:45:06")), QDateTime(day, QTime(13, 45, 6)));
    EXPECT_EQ(db::dateTimeFromText(QStringLiteral("2024-02-29 13:45")), QDateTime(day, QTime(13, 45)));
    EXPECT_EQ(db::dateTimeFromText(QStringLiteral("2024-02-29")), QDateTime(day, QTime(0, 0)));
    // There is no separate success flag: a refusal is an invalid QDateTime. A time without a date,
    // such as 13:45, is refused as well.
    for (const char* bad : {"2023-02-29", "13:45", "yesterday", ""})
        EXPECT_FALSE(db::dateTimeFromText(QString::fromLatin1(bad)).isValid()) << bad;
}

TEST(ValueKind, EveryTypeHasOneKind)
{
    using db::ValueKind;
    // The kind of a qulonglong depends on its value, not only on its type: 7 fits a signed 64-bit
    // integer and is Int, while 18446744073709551615 is above 9223372036854775807 and becomes
    // Float.
    const std::pair<QVariant, ValueKind> cases[] = {
        {QVariant(), ValueKind::Null},
        {QVariant(QMetaType::fromType<int>()), ValueKind::Null}, // typed, without a value
        {QVariant(42), ValueKind::Int},
        {QVariant(qlonglong(-5)), ValueKind::Int},
        {QVariant(true), ValueKind::Int},
        {QVariant::fromValue(short(7)), ValueKind::Int},
        {QVariant(uint(7)), ValueKind::Int},
        {QVariant(qulonglong(7)), ValueKind::Int},
        {QVariant(std::numeric_limits<qulonglong>::max()), ValueKind::Float}, // beyond 64 signed bits
        {QVariant(1.5), ValueKind::Float},
        {QVariant(1.5f), ValueKind::Float},
        {QVariant(QDateTime(QDate(2024, 2, 29), QTime(1, 2))), ValueKind::DateTime},
        {QVariant(QDateTime()), ValueKind::DateTime}, // invalid: the drivers bind it as null
        {QVariant(QDate(2024, 2, 29)), ValueKind::Date},
        {QVariant(QTime(1, 2)), ValueKind::Time},
        {QVariant(QStringLiteral("x")), ValueKind::Text},
        {QVariant(QString()), ValueKind::Text}, // an empty text is a value
        {QVariant(QByteArray("\x01\x02", 2)), ValueKind::Bytes},
        {QVariant(QStringList{QStringLiteral("a")}), ValueKind::Other},
    };
    for (const auto& [value, kind] : cases) {
        EXPECT_EQ(int(db::valueKind(value)), int(kind)) << value.typeName();
        // The typed value keeps the kind and gives the same value back, through a copy as well.
        const db::Value typed(value);
        // The original stays alive beside the copy, and the checks below use the copy, so content
        // lost in copying shows up here.
        const db::Value copied = typed;
        EXPECT_EQ(int(copied.kind()), int(kind)) << value.typeName();
        const QVariant back = copied.toVariant();
        EXPECT_EQ(int(db::valueKind(back)), int(kind)) << value.typeName();
        // Numbers are compared as numbers because the variant may come back with another integer
        // or floating type than it went in with: true need only return as 1. The other kinds must
        // equal the whole variant.
        if (kind == ValueKind::Int)
            EXPECT_EQ(back.toLongLong(), value.toLongLong()) << value.typeName();
        else if (kind == ValueKind::Float)
            EXPECT_EQ(back.toDouble(), value.toDouble()) << value.typeName();
        else
            EXPECT_EQ(back, value) << value.typeName();
    }
    EXPECT_EQ(db::textOf(QVariant(QStringLiteral("abc"))), QStringLiteral("abc"));
}

TEST(Value, SettersChangeTheKindAndAnotherTextOfTheSameLengthReplacesTheOld)
{
    // One value goes through all the steps, so each setter starts from the kind and content that
    // the step before left behind.
    db::Value v;
    const QString first = QStringLiteral("first");
    v.setText(first);
    EXPECT_EQ(v.text().constData(), first.constData()); // shared, not copied
    // Changing the temporary copy detaches it, so `first` keeps its characters. Both texts have
    // five characters, and a setter that looked only at the length would keep the old one.
    v.setText(QString(first).replace(u'f', u'F'));      // a text of the same length in other characters
    EXPECT_EQ(v.text(), QStringLiteral("First"));
    // A null QString still makes a Text value; only the kind tells it from a value that is Null.
    v.setText(QString());
    EXPECT_EQ(int(v.kind()), int(db::ValueKind::Text));
    EXPECT_TRUE(v.text().isNull());
    v.setInt(7);
    EXPECT_EQ(int(v.kind()), int(db::ValueKind::Int));
    EXPECT_TRUE(v.text().isNull()); // the text given up
    v.setVariant(QVariant(QByteArray("ab")));
    EXPECT_EQ(v.bytes(), QByteArray("ab"));
    v.setDateTime(QDateTime(QDate(2024, 2, 29), QTime(1, 2)));
    EXPECT_FALSE(v.variant().isValid());
    // After the move `v` is not read until setNull has given it a known state again.
    db::Value moved = std::move(v);
    EXPECT_EQ(moved.dateTime(), QDateTime(QDate(2024, 2, 29), QTime(1, 2)));
    v.setNull();
    EXPECT_TRUE(v.isNull());
}

} // namespace
