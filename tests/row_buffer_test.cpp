// The buffer an opened result is read into: values of every kind come back as they went in, also for rows
// that reach past the end of a block, for rows larger than any block, and when a result is read again
// into the memory the last one left.
#include "db/RowBuffer.h"
#include "db/RowStarts.h"

#include <QDateTime>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using db::RowBuffer;

// A row of one integer, one text of the given length and one date-time.
void putRow(RowBuffer& rows, int64_t n, size_t textLength)
{
    const std::string text(textLength, char('a' + n % 26));
    rows.beginRow();
    rows.putInt(n);
    rows.putText(text.data(), text.size());
    rows.putDateTime(2460000 + n, int(n % 86400000));
    rows.endRow();
}

QDateTime dateTime(int64_t julianDay, int msecOfDay)
{
    return QDateTime(QDate::fromJulianDay(julianDay), QTime::fromMSecsSinceStartOfDay(msecOfDay));
}

// The first day a date-time stores in its long form.
constexpr int64_t kPackedDays = int64_t(1) << 29;

void expectRow(const RowBuffer& rows, int row, int64_t n, size_t textLength)
{
    EXPECT_EQ(rows.integer(row, 0), n) << row;
    EXPECT_EQ(rows.value(row, 0), QVariant(qlonglong(n))) << row;
    EXPECT_EQ(rows.text(row, 1), QString(int(textLength), QChar(u'a' + int(n % 26)))) << row;
    EXPECT_EQ(rows.value(row, 2).toDateTime(),
              QDateTime(QDate::fromJulianDay(2460000 + n), QTime::fromMSecsSinceStartOfDay(int(n % 86400000))))
        << row;
}

TEST(RowBuffer, ValuesOfEveryKindComeBackAsTheyWentIn)
{
    RowBuffer rows;
    rows.setColumnCount(1);
    const std::string longText(300, 'x'); // past the short form
    const std::string blob("\0\1\2", 3);
    struct Case {
        std::function<void()> put;
        QVariant expected;
    } cases[] = {
        {[&] { rows.putNull(); }, QVariant()},
        {[&] { rows.putInt(0); }, QVariant(qlonglong(0))},
        {[&] { rows.putInt(std::numeric_limits<int32_t>::max()); },
         QVariant(qlonglong(std::numeric_limits<int32_t>::max()))},
        {[&] { rows.putInt(std::numeric_limits<int32_t>::min()); },
         QVariant(qlonglong(std::numeric_limits<int32_t>::min()))},
        {[&] { rows.putInt(int64_t(std::numeric_limits<int32_t>::max()) + 1); },
         QVariant(qlonglong(std::numeric_limits<int32_t>::max()) + 1)},
        {[&] { rows.putInt(std::numeric_limits<int64_t>::min()); },
         QVariant(qlonglong(std::numeric_limits<int64_t>::min()))},
        {[&] { rows.putFloat(2.5); }, QVariant(2.5)},
        {[&] { rows.putText("", 0); }, QVariant(QString(""))},
        {[&] { rows.putText("\xc3\xa9t\xc3\xa9", 5); }, QVariant(QStringLiteral("\u00e9t\u00e9"))},
        {[&] { rows.putText(std::string(127, 'y').data(), 127); }, QVariant(QString(127, u'y'))},
        {[&] { rows.putText(std::string(128, 'y').data(), 128); }, QVariant(QString(128, u'y'))},
        {[&] { rows.putText(std::string(255, 'y').data(), 255); }, QVariant(QString(255, u'y'))},
        {[&] { rows.putText(longText.data(), longText.size()); }, QVariant(QString(300, u'x'))},
        {[&] { rows.putBlob(blob.data(), blob.size()); }, QVariant(QByteArray(blob.data(), 3))},
        {[&] { rows.putDateTime(2451545, 43200000); }, QVariant(QDateTime(QDate(2000, 1, 1), QTime(12, 0)))},
        // Days at the edges of the packed form and past them, the last millisecond of a day.
        {[&] { rows.putDateTime(0, 0); }, QVariant(dateTime(0, 0))},
        {[&] { rows.putDateTime(kPackedDays - 1, 86399999); }, QVariant(dateTime(kPackedDays - 1, 86399999))},
        {[&] { rows.putDateTime(kPackedDays, 1); }, QVariant(dateTime(kPackedDays, 1))},
        {[&] { rows.putDateTime(-1, 86399999); }, QVariant(dateTime(-1, 86399999))},
    };
    for (const Case& c : cases) {
        rows.beginRow();
        c.put();
        rows.endRow();
    }
    for (int i = 0; i < int(std::size(cases)); ++i) {
        EXPECT_EQ(rows.value(i, 0), cases[i].expected) << i;
        EXPECT_EQ(rows.isNull(i, 0), cases[i].expected.isNull()) << i;
    }
    // Live edits keep what they are given, strings of any length included.
    rows.replaceRow(0, {db::Value(QVariant(QString(200, u'z')))});
    rows.insertRow(0, {db::Value(QVariant(QString(1000, u'w')))});
    EXPECT_EQ(rows.text(0, 0), QString(1000, u'w'));
    EXPECT_EQ(rows.text(1, 0), QString(200, u'z'));
    EXPECT_EQ(rows.integer(2, 0), 0);
}

// Neighbouring records often share a date-time: each read still gives its own record's value, whatever
// the order of the reads, also for values that differ only in the day or only in the milliseconds, for
// days outside the packed form and for a record changed by a live edit.
TEST(RowBuffer, DateTimesSharedOrNotComeBackForTheirOwnRecord)
{
    const int64_t day = 2460000;
    const std::pair<int64_t, int> stamps[] = {{day, 1000},     {day, 1000},         {day, 1001},
                                              {day + 1, 1001}, {day + 1, 1001},     {day, 1000},
                                              {day + 1, 0},    {kPackedDays, 1000}, {-1, 1000}};
    RowBuffer rows;
    rows.setColumnCount(1);
    for (const auto& [jd, ms] : stamps) {
        rows.beginRow();
        rows.putDateTime(jd, ms);
        rows.endRow();
    }
    auto expected = [](int64_t jd, int ms) { return dateTime(jd, ms); };
    const int order[] = {0, 1, 2, 3, 4, 5, 6, 6, 0, 7, 0, 8, 7, 3, 2, 5, 1};
    for (int row : order)
        EXPECT_EQ(rows.value(row, 0).toDateTime(), expected(stamps[row].first, stamps[row].second)) << row;
    rows.replaceRow(1, {db::Value(QVariant(expected(day + 2, 5)))});
    EXPECT_EQ(rows.value(0, 0).toDateTime(), expected(day, 1000));
    EXPECT_EQ(rows.value(1, 0).toDateTime(), expected(day + 2, 5));
    EXPECT_EQ(rows.value(5, 0).toDateTime(), expected(day, 1000));
}

TEST(RowBuffer, LiveEditsKeepTextsOfAnyLengthAndCharacters)
{
    // Plain ASCII takes a short cut; a character outside it anywhere (also at the edges of the eight-unit
    // steps of that short cut) must still come back whole, also when its UTF-8 takes a shorter length form
    // than the most its units could need.
    RowBuffer rows;
    rows.setColumnCount(1);
    std::vector<QString> texts;
    for (int length : {0, 1, 7, 8, 9, 16, 17, 42, 43, 85, 86, 127, 128, 255, 256}) {
        texts.push_back(QString(length, u'a'));
        for (int at : {0, length / 2, 7, 8, length - 1})
            if (at >= 0 && at < length) {
                QString t(length, u'b');
                t[at] = at % 2 ? QChar(0x20ac) : QChar(0xe9); // a three-byte and a two-byte character
                texts.push_back(t);
            }
    }
    for (const QString& t : texts)
        rows.insertRow(rows.rowCount(), {db::Value(QVariant(t))});
    for (int i = 0; i < int(texts.size()); ++i)
        EXPECT_EQ(rows.text(i, 0), texts[size_t(i)]) << i;

    // One value set to each text in turn, and to some twice, as a dataset's record being edited is: each
    // row keeps the text the value held when it went in.
    RowBuffer again;
    again.setColumnCount(1);
    std::vector<db::Value> edited(1);
    std::vector<QString> expected;
    for (const QString& t : texts) {
        for (int twice = 0; twice < 2; ++twice) {
            edited[0].setText(t);
            again.insertRow(again.rowCount(), edited);
            expected.push_back(t);
        }
        QString changed = t + QChar(0xe9); // a new text of its own at every step
        edited[0].setText(std::move(changed));
        again.insertRow(again.rowCount(), edited);
        expected.push_back(t + QChar(0xe9));
    }
    for (int i = 0; i < int(expected.size()); ++i)
        EXPECT_EQ(again.text(i, 0), expected[size_t(i)]) << i;
}

TEST(RowBuffer, AnInvalidDateTimeWrittenByAnEditIsNull)
{
    // The engines store it as null, and the result shows what the table holds.
    RowBuffer rows;
    rows.setColumnCount(2);
    rows.insertRow(0, {db::Value(QVariant(QDateTime())), db::Value(QVariant(QDate()))});
    EXPECT_TRUE(rows.isNull(0, 0));
    EXPECT_TRUE(rows.isNull(0, 1));
    rows.replaceRow(0, {db::Value(QVariant(dateTime(2460000, 5))), db::Value(QVariant(QDateTime()))});
    EXPECT_EQ(rows.value(0, 0).toDateTime(), dateTime(2460000, 5));
    EXPECT_TRUE(rows.isNull(0, 1));
}

TEST(RowBuffer, RowsLieWholeInTheirBlocksWhateverTheirSize)
{
    struct Case {
        size_t textLength;
        int rows;
    } cases[] = {
        {17, 20000},  // many rows across blocks of every size
        {250, 5000},  // short texts near the limit of their form
        {3000, 800},  // rows that fill the first blocks after a few
        {3 << 20, 3}, // rows larger than the largest block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textLength);
        RowBuffer rows;
        rows.setColumnCount(3);
        for (int i = 0; i < c.rows; ++i)
            putRow(rows, i, c.textLength);
        ASSERT_EQ(rows.rowCount(), c.rows);
        for (int i = 0; i < c.rows; i += std::max(1, c.rows / 97))
            expectRow(rows, i, i, c.textLength);
        expectRow(rows, c.rows - 1, c.rows - 1, c.textLength);
        // The memory is close to the data: texts, four bytes per integer, eight per date-time, a little more.
        const size_t data = size_t(c.rows) * (c.textLength + 4 + 8);
        EXPECT_LT(rows.memoryUsed(), data + data / 2 + (2u << 20));
    }
}

// The values putRow puts, for a live edit.
std::vector<db::Value> rowValues(int64_t n, size_t textLength)
{
    return {db::Value(QVariant(qlonglong(n))), db::Value(QVariant(QString(int(textLength), QChar(u'a' + int(n % 26))))),
            db::Value(QVariant(dateTime(2460000 + n, int(n % 86400000))))};
}

// Rows after a row larger than any block lie far into its block: their starts, and then those of every
// row, take the wide form, also for rows read before, and live edits go on in it.
TEST(RowBuffer, RowsFarIntoABlockKeepTheirPlacesThroughLiveEdits)
{
    RowBuffer rows;
    rows.setColumnCount(3);
    std::vector<std::pair<int64_t, size_t>> expected; // each row's number and text length
    auto put = [&](int64_t n, size_t length) {
        putRow(rows, n, length);
        expected.emplace_back(n, length);
    };
    for (int i = 0; i < 1000; ++i)
        put(i, 17);
    put(1000, size_t(5) << 20);
    for (int i = 1001; i < 3000; ++i)
        put(i, 17);
    rows.insertRow(0, rowValues(5000, 40));
    expected.insert(expected.begin(), {5000, 40});
    rows.replaceRow(1500, rowValues(5001, 3));
    expected[1500] = {5001, 3};
    rows.removeRow(2);
    expected.erase(expected.begin() + 2);
    rows.insertRow(rows.rowCount(), rowValues(5002, 200));
    expected.emplace_back(5002, 200);
    ASSERT_EQ(rows.rowCount(), int(expected.size()));
    for (int i = 0; i < rows.rowCount(); ++i)
        expectRow(rows, i, expected[size_t(i)].first, expected[size_t(i)].second);
}

// Starts at the edges of the 32-bit form and past them: every start comes back as it went in, before and
// after the first that needs 64 bits, through the edits a live result makes.
TEST(RowStarts, StartsOfEitherFormComeBackThroughEdits)
{
    using Start = db::RowStarts::Start;
    const Start narrow[] = {{0, 0}, {1023, (size_t(1) << 22) - 1}, {5, 2u << 20}, {1023, 0}};
    const Start wide[] = {{1024, 0}, {0, size_t(1) << 22}, {size_t(1) << 31, 0xffffffffu}};
    for (const Start& beyond : wide) {
        db::RowStarts starts;
        std::vector<std::pair<size_t, size_t>> expected;
        for (const Start& s : narrow) {
            starts.pushBack(s);
            expected.emplace_back(s.block, s.offset);
        }
        EXPECT_EQ(starts.memoryUsed(), std::size(narrow) * sizeof(uint32_t));
        starts.pushBack({7, 7});
        starts.setBack(beyond); // the row moved
        expected.emplace_back(beyond.block, beyond.offset);
        EXPECT_EQ(starts.memoryUsed(), expected.size() * sizeof(uint64_t));
        starts.pushBack({9, 9});
        starts.moveBackTo(0);
        expected.insert(expected.begin(), {9, 9});
        starts.pushBack({3, 3});
        starts.replaceWithBack(2);
        expected[2] = {3, 3};
        starts.remove(1);
        expected.erase(expected.begin() + 1);
        ASSERT_EQ(starts.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(starts[i].block, expected[i].first) << i;
            EXPECT_EQ(starts[i].offset, expected[i].second) << i;
        }
        starts.clear();
        starts.pushBack({1, 1});
        EXPECT_EQ(starts.memoryUsed(), sizeof(uint32_t)); // narrow again
    }
}

TEST(RowBuffer, AResultReadAgainReusesTheMemoryOfTheLast)
{
    RowBuffer rows;
    rows.setColumnCount(3);
    size_t firstUsed = 0;
    for (int pass = 0; pass < 3; ++pass) {
        rows.clear(true);
        for (int i = 0; i < 30000; ++i)
            putRow(rows, i + pass, 17);
        rows.fit();
        if (pass == 0)
            firstUsed = rows.memoryUsed();
        EXPECT_EQ(rows.memoryUsed(), firstUsed); // the same blocks, none added
        expectRow(rows, 0, pass, 17);
        expectRow(rows, 29999, 29999 + pass, 17);
    }
    // A smaller result gives back the blocks it does not use; an empty one gives back all.
    rows.clear(true);
    putRow(rows, 1, 17);
    rows.fit();
    EXPECT_LT(rows.memoryUsed(), size_t(64 << 10));
    expectRow(rows, 0, 1, 17);
    rows.clear(true);
    rows.fit();
    EXPECT_EQ(rows.memoryUsed(), 0u);
    rows.clear();
    EXPECT_EQ(rows.rowCount(), 0);
}

} // namespace
