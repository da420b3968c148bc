// The latency histogram: percentiles by nearest rank within a bucket's precision, exact merges, the bucket
// arithmetic over the whole range, extreme values, and its JSON form read back as it was and refused,
// with the reason, when it comes damaged or made up.
#include "results/LatencyHistogram.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

// Checks the histogram from the outside, through the calls its users make: record, merge, ask for
// percentiles, write to JSON and read back. Small helpers build value lists and histograms from
// them, and nearestRank works out the true percentile from the sorted values, so the bucketed
// answers are judged against an independent reference. Further down, a good JSON record is damaged
// by small edit functions, one case at a time, and must be refused with the target histogram
// unchanged. GoogleTest finds this printer by its name and argument type and uses it when a
// comparison of histograms fails; it cuts the JSON to 400 characters to keep such messages
// readable.
void PrintTo(const TLatencyHistogram& h, std::ostream* os)
{
    *os << QJsonDocument(h.ToJson()).toJson(QJsonDocument::Compact).left(400).toStdString();
}

namespace {

// Highest value of the standard layout in microseconds: 3600 seconds of 1000000 each. Values above
// it are still recorded, but share the last bucket.
constexpr uint64_t kHour = 3600000000;

// An empty brace list for the layout means the standard one. An invalid layout throws from the
// constructor before any value is recorded, and an empty value list gives an empty histogram.
TLatencyHistogram histogramOf(const std::vector<uint64_t>& values, const TLatencyHistogramLayout& layout = {})
{
    TLatencyHistogram h(layout);
    for (uint64_t v : values)
        h.Record(v);
    return h;
}

// `times` copies of each value.
std::vector<uint64_t> repeated(std::initializer_list<std::pair<uint64_t, int>> runs)
{
    // The runs are laid down in the order given, without sorting, so {{100, 10}, {5000, 1}}
    // becomes ten times 100 followed by one 5000, eleven values in all.
    std::vector<uint64_t> values;
    for (const auto& [value, times] : runs)
        values.insert(values.end(), size_t(times), value);
    return values;
}

// Both ends belong to the result, so range(1, 100) holds 100 values. With from above to it is
// empty. The end must stay below UINT64_MAX, since v <= to would then hold for every v and the
// loop would not end.
std::vector<uint64_t> range(uint64_t from, uint64_t to)
{
    std::vector<uint64_t> values;
    for (uint64_t v = from; v <= to; ++v)
        values.push_back(v);
    return values;
}

// The nearest-rank percentile of the values, p given in millionths (99.9 % is 999000), in whole numbers.
uint64_t nearestRank(std::vector<uint64_t> values, uint64_t pMillionths)
{
    // The list came in by value, so sorting it leaves the caller's order alone.
    std::sort(values.begin(), values.end());
    const uint64_t n = values.size();
    // The divisor stands for 100 %, so p counts millionths of one percent: 50 % is 50000000 and
    // 99.9 % is 99900000. Adding one less than the divisor rounds the rank up. For 20000 values,
    // 99.9 % gives rank 19980 exactly, while p = 1 gives a tiny fraction that becomes rank 1.
    const uint64_t rank = std::max<uint64_t>(1, (pMillionths * n + 99999999) / 100000000);
    // Ranks count from 1 and the vector from 0, hence the minus one. The list must not be empty,
    // because min(rank, 0) - 1 would wrap round to a huge index.
    return values[std::min(rank, n) - 1];
}

// The histogram's answer for the value `exact`: in the same bucket, not below it, at most 1 % above it,
// and within the recorded values' extremes.
void expectWithinPrecision(const TLatencyHistogram& h, uint64_t answer, uint64_t exact, const std::string& what)
{
    // Compares bucket numbers first: for an exact 500 the answers 500 and 501 both pass, as bucket
    // 378 holds just these two.
    EXPECT_EQ(h.IndexOf(answer), h.IndexOf(exact)) << what << ": " << answer << " for " << exact;
    EXPECT_GE(answer, exact) << what;
    // The one percent limit is tested in whole numbers, without rounding: 501 for 500 gives 1 *
    // 100 <= 500. An answer below the exact value makes the unsigned difference wrap, so this
    // check normally fails along with the one before it. An exact value of 0 allows only 0.
    EXPECT_LE((answer - exact) * 100, exact) << what << ": " << answer << " for " << exact;
    EXPECT_GE(answer, h.Min()) << what;
    EXPECT_LE(answer, h.Max()) << what;
}

// One question to one histogram. The expected value is the true nearest-rank value, not the top of
// its bucket, and p is in percent and may lie outside 0 to 100.
struct PercentileCase {
    const char* what;
    std::vector<uint64_t> values;
    double p;
    uint64_t expected;
};

TEST(LatencyHistogram, PercentilesOfKnownLatenciesAreTheNearestRankWithinABucket)
{
    // Eleven values: p90 is rank 9.9, rounded up to 10, the last fast one, and p91 is rank 10.01,
    // rounded up to 11, the slow one. The two cases pin the rounding from both sides.
    const std::vector<uint64_t> tenFastOneSlow = repeated({{100, 10}, {5000, 1}});
    // With 1001 values, p99.9 is rank 999.999 and so 1000, still a short wait, while p99.95 is
    // rank 1000.4995 and so 1001, the long one.
    const std::vector<uint64_t> longWaits = repeated({{2000000, 1000}, {3000000000, 1}});
    const PercentileCase cases[] = {
        // Below 256 us every value has a bucket of its own: the answers are exact.
        {"1..100, p0 is the minimum", range(1, 100), 0, 1},
        {"1..100, p1", range(1, 100), 1, 1},
        {"1..100, p50", range(1, 100), 50, 50},
        {"1..100, p90", range(1, 100), 90, 90},
        {"1..100, p99", range(1, 100), 99, 99},
        {"1..100, p99.5 rounds its rank up", range(1, 100), 99.5, 100},
        {"1..100, p100 is the maximum", range(1, 100), 100, 100},
        {"ten fast one slow, p50", tenFastOneSlow, 50, 100},
        {"ten fast one slow, p90 is rank 10", tenFastOneSlow, 90, 100},
        {"ten fast one slow, p91 is rank 11", tenFastOneSlow, 91, 5000},
        {"1..1000, p99.9 is rank 999, not 1000", range(1, 1000), 99.9, 999},
        {"1..1000, p0.1 is rank 1", range(1, 1000), 0.1, 1},
        {"1..1000, p50", range(1, 1000), 50, 500},
        {"1..1000, p99.95 is rank 1000", range(1, 1000), 99.95, 1000},
        {"long waits, p50", longWaits, 50, 2000000},
        {"long waits, p99.9 is rank 1000", longWaits, 99.9, 2000000},
        {"long waits, p99.95 is the last", longWaits, 99.95, 3000000000},
        {"long waits, p100", longWaits, 100, 3000000000},
        {"one value, p50 is that value, not its bucket's top", {123457}, 50, 123457},
        {"one value, p0", {123457}, 0, 123457},
        {"p below 0 is the minimum", range(10, 20), -5, 10},
        {"p above 100 is the maximum", range(10, 20), 250, 20},
    };
    // Ranks that come out whole matter here. For 1..1000 at p99.9 the rank is exactly 999, and a
    // tiny error in floating point that was rounded up would give 1000.
    for (const PercentileCase& c : cases) {
        const TLatencyHistogram h = histogramOf(c.values);
        const uint64_t answer = h.ValueAtPercentile(c.p);
        expectWithinPrecision(h, answer, c.expected, c.what);
        // The exact value is demanded where no bucket width can blur it: single-value buckets
        // below 256, p at or beyond either end, where the recorded minimum or maximum answers, and
        // a histogram of one value, whose extremes leave no other choice. Elsewhere, as for p50 of
        // 1..1000, the top of the bucket is accepted too.
        if (c.expected < 256 || c.p <= 0 || c.p >= 100 || c.values.size() == 1) {
            EXPECT_EQ(answer, c.expected) << c.what;
        }
    }
    // With nothing recorded there is no rank to look up, and the answer is defined as 0.
    EXPECT_EQ(TLatencyHistogram().ValueAtPercentile(50), 0u) << "an empty histogram";
}

TEST(LatencyHistogram, PercentilesOfSpreadValuesAgreeWithTheSortedValues)
{
    // A fixed seed gives the same values on every run with the same standard library. Another
    // library may turn the random bits into other doubles, which does no harm, as the expected
    // answers are computed from the values themselves.
    std::mt19937_64 random(20240229);
    // Even spacing of the exponent gives each power of ten a like share of the 20000 values, so
    // narrow and wide buckets are both used. All values stay below an hour, clear of the overflow
    // into the last bucket.
    std::uniform_real_distribution<double> exponent(0, 9); // 1 us to 1000 s, evenly over the powers of ten
    std::vector<uint64_t> values;
    for (int i = 0; i < 20000; ++i)
        values.push_back(uint64_t(std::pow(10.0, exponent(random))));
    const TLatencyHistogram h = histogramOf(values);
    // The figures run from a millionth of one percent, which is rank 1, up to 99.995 %, which is
    // rank 19999 of 20000, the last but one.
    for (uint64_t pMillionths : {1, 100000, 1000000, 10000000, 25000000, 50000000, 75000000, 90000000, 95000000,
                                 99000000, 99900000, 99990000, 99995000}) {
        // The histogram takes percent as a double while the reference takes whole millionths, so
        // both sides get the same p in their own form.
        const double p = double(pMillionths) / 1000000;
        expectWithinPrecision(h, h.ValueAtPercentile(p), nearestRank(values, pMillionths), "p" + std::to_string(p));
    }
    // Both ends must be exact even though the extremes may lie in wide buckets, because they come
    // from the recorded maximum and minimum.
    EXPECT_EQ(h.ValueAtPercentile(100), *std::max_element(values.begin(), values.end()));
    EXPECT_EQ(h.ValueAtPercentile(0), *std::min_element(values.begin(), values.end()));
}

TEST(LatencyHistogram, AMergeIsTheHistogramOfBothInputsAndNotTheAverageOfTheirPercentiles)
{
    // A fast client with many transactions and a slow one with few.
    std::vector<uint64_t> fast;
    // The remainder by 21 walks through 90 to 110 again and again. 1000 is 47 full rounds and 13
    // more, so 90 to 102 occur 48 times and 103 to 110 occur 47 times.
    for (int i = 0; i < 1000; ++i)
        fast.push_back(90 + uint64_t(i % 21)); // 90..110 us
    std::vector<uint64_t> slow;
    // Steps of 20 from 9000 end at 9000 + 99 * 20 = 10980, the maximum expected after the merge.
    for (int i = 0; i < 100; ++i)
        slow.push_back(9000 + uint64_t(i) * 20); // 9 to 11 ms
    std::vector<uint64_t> both = fast;
    both.insert(both.end(), slow.begin(), slow.end());

    // One histogram takes in the slow client's buckets, the other records all 1100 values one by
    // one. Equality of the two is what makes a merge exact instead of approximate.
    TLatencyHistogram merged = histogramOf(fast);
    QString error;
    ASSERT_TRUE(merged.Merge(histogramOf(slow), error)) << error.toStdString();
    const TLatencyHistogram whole = histogramOf(both);
    EXPECT_EQ(merged, whole);
    EXPECT_EQ(merged.Count(), 1100u);
    EXPECT_EQ(merged.Min(), 90u);
    EXPECT_EQ(merged.Max(), 10980u);
    EXPECT_EQ(merged.Sum(), whole.Sum());
    // Sums and counts are equal, so the means must agree too; the comparison allows the few last
    // binary digits that GoogleTest grants to doubles.
    EXPECT_DOUBLE_EQ(merged.Mean(), whole.Mean());
    for (double p : {0.0, 1.0, 50.0, 90.0, 95.0, 99.0, 99.9, 100.0})
        EXPECT_EQ(merged.ValueAtPercentile(p), whole.ValueAtPercentile(p)) << "p" << p;
    EXPECT_EQ(merged.ToJson(), whole.ToJson());

    // Starting from the slow client also makes the minimum move down during the merge, where the
    // first order made the maximum move up.
    TLatencyHistogram otherWay = histogramOf(slow);
    ASSERT_TRUE(otherWay.Merge(histogramOf(fast), error));
    EXPECT_EQ(otherWay, merged) << "the order of a merge does not matter";
    ASSERT_TRUE(otherWay.Merge(TLatencyHistogram(), error));
    EXPECT_EQ(otherWay, merged) << "an empty histogram adds nothing";

    // The median of all transactions is a fast one; the average of the two clients' medians is a time
    // no transaction took. The 95th percentile is a slow one, about twice the average of the two.
    const TLatencyHistogram a = histogramOf(fast);
    const TLatencyHistogram b = histogramOf(slow);
    // Rank 550 of 1100 falls among the 1000 fast values, hence the bound of 110 below.
    const uint64_t medianOfAll = merged.ValueAtPercentile(50);
    // The fast median is 100 and the slow one 9980, or the top of its bucket, 9983. Their average
    // is about 5040, far from both groups.
    const uint64_t averageOfMedians = (a.ValueAtPercentile(50) + b.ValueAtPercentile(50)) / 2;
    expectWithinPrecision(merged, medianOfAll, nearestRank(both, 50000000), "p50 of the merge");
    EXPECT_LE(medianOfAll, 110u);
    EXPECT_GT(averageOfMedians, 5000u);
    // Rank 1045 is the 45th slow value, 9000 + 44 * 20 = 9880.
    const uint64_t p95OfAll = merged.ValueAtPercentile(95);
    // The single figures are 109 and about 10880, which average to roughly 5500 and so stay under
    // the bound of 6000.
    const uint64_t averageOfP95 = (a.ValueAtPercentile(95) + b.ValueAtPercentile(95)) / 2;
    expectWithinPrecision(merged, p95OfAll, nearestRank(both, 95000000), "p95 of the merge");
    EXPECT_GE(p95OfAll, 9000u);
    EXPECT_LT(averageOfP95, 6000u);
}

TEST(LatencyHistogram, ClientsOnThreadsOfTheirOwnMergeToTheHistogramOfAllTransactions)
{
    constexpr int kClients = 4;
    constexpr uint64_t kPerClient = 20000;
    // A plain formula instead of random numbers, so the same latencies can be produced again for
    // the expected histogram. The client number shifts the start, and the remainder keeps values
    // below 5 seconds.
    const auto latency = [](int client, uint64_t i) { return (i * 7919 + uint64_t(client) * 104729) % 5000000; };
    // The vector has its full size before a thread starts and is not resized later. Each thread
    // records into its own element only, which is why no lock is needed.
    std::vector<TLatencyHistogram> clients(kClients);
    std::vector<std::thread> threads;
    // The thread takes c by copy, since the loop changes its own c while earlier threads may still
    // be reading theirs.
    for (int c = 0; c < kClients; ++c)
        threads.emplace_back([&, c] {
            for (uint64_t i = 0; i < kPerClient; ++i)
                clients[size_t(c)].Record(latency(c, i));
        });
    // All threads must be joined before the merge reads their histograms; the join also makes
    // their writes visible to this thread.
    for (std::thread& t : threads)
        t.join();
    TLatencyHistogram run;
    TLatencyHistogram expected;
    QString error;
    for (int c = 0; c < kClients; ++c) {
        ASSERT_TRUE(run.Merge(clients[size_t(c)], error)) << error.toStdString();
        for (uint64_t i = 0; i < kPerClient; ++i)
            expected.Record(latency(c, i));
    }
    EXPECT_EQ(run, expected);
    EXPECT_EQ(run.Count(), kClients * kPerClient);
}

// The bucket count is the index of the layout's highest value plus one. For the standard layout,
// 3600000000 has 2^31 as its leading power, so it is shifted by 24: 24 * 128 + 214 = 3286, giving
// 3287 buckets.
struct LayoutCase {
    TLatencyHistogramLayout layout;
    size_t buckets;
};

TEST(LatencyHistogram, BucketsFollowEachOtherWithoutGapsAndAreNoWiderThanTheLayoutPromises)
{
    const LayoutCase cases[] = {
        {{}, 3287}, // the standard layout: 1 us to an hour, 128 sub-buckets per power of two
        {{1, UINT64_MAX, 7}, 7424},
        {{16, 1000000000000, 10}, 27463},
        {{1, 1000, 1}, 20},
        {{1, UINT64_MAX, TLatencyHistogramLayout::kMaxSubBucketBits}, 217088},
        {{uint64_t(1) << 63, UINT64_MAX, 7}, 2},
    };
    for (const LayoutCase& c : cases) {
        const TLatencyHistogram h(c.layout);
        const std::string what = c.layout.ToString().toStdString();
        // Stops the test on a wrong count, as the checks below use the count to find the top
        // bucket.
        ASSERT_EQ(h.BucketCount(), c.buckets) << what;
        const size_t top = h.BucketCount() - 1;
        EXPECT_EQ(h.IndexOf(c.layout.highest), top) << what;
        // The first bucket has to start at 0 even when the layout's lowest value is larger, so
        // that values under it have a place.
        EXPECT_EQ(h.LowestEquivalentValue(0), 0u) << what;
        EXPECT_LE(h.LowestEquivalentValue(top), c.layout.highest) << what;
        EXPECT_GE(h.HighestEquivalentValue(top), c.layout.highest) << what;
        // In units of the lowest value, the sub-buckets set where widths begin to grow. With 7
        // bits that limit is 128.
        const uint64_t subBuckets = uint64_t(1) << c.layout.subBucketBits;
        for (size_t i = 0; i <= top; ++i) {
            const uint64_t low = h.LowestEquivalentValue(i);
            const uint64_t high = h.HighestEquivalentValue(i);
            ASSERT_LE(low, high) << what << ", bucket " << i;
            ASSERT_EQ(h.IndexOf(low), i) << what << ", bucket " << i;
            ASSERT_EQ(h.IndexOf(high), i) << what << ", bucket " << i;
            // The top bucket has no neighbour to compare with, and where it ends at UINT64_MAX,
            // high + 1 would wrap to 0.
            if (i < top) {
                ASSERT_EQ(high + 1, h.LowestEquivalentValue(i + 1)) << what << ", bucket " << i;
            }
            const uint64_t width = high - low + 1;
            // From the limit on, a bucket may be no wider than its start divided by the
            // sub-buckets: bucket 378, 500 to 501, is 2 wide and 500 / 128 allows 3. Below the
            // limit each bucket is exactly one lowest value wide.
            if (low / c.layout.lowest >= subBuckets) {
                ASSERT_LE(width, low / subBuckets) << what << ", bucket " << i;
            } else {
                ASSERT_EQ(width, c.layout.lowest) << what << ", bucket " << i;
            }
        }
    }
}

TEST(LatencyHistogram, EveryValueUpToAnHourHasABucketWhoseHighestValueIsWithinOnePercent)
{
    const TLatencyHistogram h;
    // Checks 0 to 131072 without a gap, which takes in the exact buckets and the first ten
    // doublings of the width.
    std::vector<uint64_t> sweep = range(0, 1 << 17);
    // Beyond that, steps of 0.07 % are used. Standard buckets are at least 1/256, about 0.39 %, of
    // their values wide, so the sweep meets each one several times without visiting billions of
    // numbers.
    for (double v = 1 << 17; v < double(kHour); v *= 1.0007)
        sweep.push_back(uint64_t(v));
    // Powers of two are where the bucket width can change, so the value just before, at and just
    // after each one is added.
    for (uint64_t k = 1; (uint64_t(1) << k) <= kHour; ++k)
        for (uint64_t v : {(uint64_t(1) << k) - 1, uint64_t(1) << k, (uint64_t(1) << k) + 1})
            sweep.push_back(v);
    for (uint64_t v : {kHour - 1, kHour})
        sweep.push_back(v);
    for (uint64_t v : sweep) {
        const size_t i = h.IndexOf(v);
        ASSERT_LT(i, h.BucketCount()) << v;
        ASSERT_LE(h.LowestEquivalentValue(i), v) << v;
        ASSERT_GE(h.HighestEquivalentValue(i), v) << v;
        // The difference is measured from v itself, not from the bucket's start. For v = 256 the
        // bucket ends at 257, and 1 * 100 <= 256 holds; for 0 the bucket must end at 0.
        ASSERT_LE((h.HighestEquivalentValue(i) - v) * 100, v) << v << " in bucket " << i;
    }
}

TEST(LatencyHistogram, ExtremeValuesGoToTheEndBucketsAndKeepTheirExactFigures)
{
    const TLatencyHistogram empty;
    const size_t top = empty.BucketCount() - 1;
    // The value just past an hour and the largest 64-bit number must both land in the last bucket
    // instead of running past the end of the array.
    const std::pair<uint64_t, size_t> buckets[] = {
        {0, 0}, {1, 1}, {kHour, top}, {kHour + 1, top}, {UINT64_MAX, top},
    };
    TLatencyHistogram all;
    for (const auto& [value, bucket] : buckets) {
        EXPECT_EQ(empty.IndexOf(value), bucket) << value;
        const TLatencyHistogram one = histogramOf({value});
        EXPECT_EQ(one.CountAt(bucket), 1u) << value;
        EXPECT_EQ(one.Min(), value);
        EXPECT_EQ(one.Max(), value);
        // For UINT64_MAX the last bucket ends far below the recorded value, so the answer must be
        // held to the recorded minimum and maximum, not taken from the bucket alone.
        for (double p : {0.0, 50.0, 100.0})
            EXPECT_EQ(one.ValueAtPercentile(p), value) << value << " p" << p;
        all.Record(value);
    }
    EXPECT_EQ(all.Count(), 5u);
    EXPECT_EQ(all.CountAt(top), 3u);
    EXPECT_EQ(all.Min(), 0u);
    EXPECT_EQ(all.Max(), UINT64_MAX);
    // Five values make each 20 % one rank: 20 is the 0, 40 is the 1, and 60 is the hour, the first
    // of three in the top bucket.
    EXPECT_EQ(all.ValueAtPercentile(20), 0u);
    EXPECT_EQ(all.ValueAtPercentile(40), 1u);
    EXPECT_EQ(all.ValueAtPercentile(60), all.HighestEquivalentValue(top)) << "past the top: the top bucket's end";
    EXPECT_EQ(all.ValueAtPercentile(100), UINT64_MAX);
    // 0 + 1 + kHour + (kHour + 1) + (2^64 - 1) = 2^64 + 2 kHour + 1
    EXPECT_EQ(all.Sum(), (TLatencySum{1, 2 * kHour + 1}));
    // The first term is 2^64, which stands for the carried high word of the sum; 5 is the number
    // of values.
    EXPECT_DOUBLE_EQ(all.Mean(), (18446744073709551616.0 + 2 * double(kHour) + 1) / 5);

    const TLatencyHistogram twice = histogramOf({UINT64_MAX, UINT64_MAX});
    // Twice 2^64 - 1 is 2^64 + (2^64 - 2), so the high word is 1 and the low word UINT64_MAX - 1.
    // Without the carry the high word would be lost.
    EXPECT_EQ(twice.Sum(), (TLatencySum{1, UINT64_MAX - 1}));

    // An empty histogram reports zeros throughout, so a caller never sees a start value such as
    // the largest integer as a minimum, nor a division by a count of 0.
    EXPECT_EQ(empty.Count(), 0u);
    EXPECT_EQ(empty.Min(), 0u);
    EXPECT_EQ(empty.Max(), 0u);
    EXPECT_EQ(empty.Mean(), 0.0);
}

TEST(LatencyHistogram, ALayoutThatIsNotValidIsRefusedWhenTheHistogramIsMade)
{
    // Covers a lowest value that is 0 or not a power of two, a highest below the lowest, and
    // sub-bucket bits one step outside either end of their range.
    const std::pair<TLatencyHistogramLayout, const char*> layouts[] = {
        {{0, kHour, 7}, "not a power of two"},
        {{3, kHour, 7}, "not a power of two"},
        {{64, 32, 7}, "below the lowest"},
        {{1, kHour, 0}, "sub-bucket bits"},
        {{1, kHour, TLatencyHistogramLayout::kMaxSubBucketBits + 1}, "sub-bucket bits"},
    };
    for (const auto& [layout, reason] : layouts) {
        QString error;
        EXPECT_FALSE(layout.Valid(error)) << layout.ToString().toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(reason))) << error.toStdString();
        // Valid reports through its return value and text, while the constructor has no such way
        // and must throw, so that no histogram with an invalid layout can exist.
        EXPECT_THROW(TLatencyHistogram{layout}, std::invalid_argument) << layout.ToString().toStdString();
    }
}

// Writes the object out as text and parses it again, so figures pass through the same form as in a
// stored record. Comparing objects in memory alone would not show a number that is damaged by the
// writing.
QJsonObject throughText(const QJsonObject& object)
{
    return QJsonDocument::fromJson(QJsonDocument(object).toJson(QJsonDocument::Compact)).object();
}

TEST(LatencyHistogram, TheJsonFormListsTheNonEmptyBucketsAndReadsBackExactly)
{
    const TLatencyHistogram small = histogramOf({3, 3, 500});
    // The value 3 has bucket 3. For 500 the width is 2, so its index is 128 + 500 / 2 = 378.
    // Buckets with no values are left out, and the sum is 3 + 3 + 500.
    EXPECT_EQ(small.ToJson(), QJsonDocument::fromJson(R"({
        "layout": {"lowest": 1, "highest": 3600000000, "sub_bucket_bits": 7},
        "count": 3, "min": 3, "max": 500, "sum": 506,
        "buckets": [[3, 2], [378, 1]]
    })")
                                  .object());

    std::vector<uint64_t> spread;
    for (uint64_t i = 1; i < 5000; ++i)
        spread.push_back(i * i * 37 % 90000000);
    // Both extremes and a sum beyond 64 bits: 0 + 1 + 3600000000 + 2 * (2^64 - 1) =
    // 36893488151019103231, the text expected below.
    const TLatencyHistogram extremes = histogramOf({0, 1, kHour, UINT64_MAX, UINT64_MAX});
    const TLatencyHistogram finer =
        histogramOf({1, 1000, 5000000, 1000000000000}, TLatencyHistogramLayout{4, 1000000000000, 10});
    for (const TLatencyHistogram& h : {small, histogramOf(spread), extremes, finer, TLatencyHistogram()}) {
        // Starts from a layout that none of the records has, so a read that kept the target's own
        // layout would fail the comparison.
        TLatencyHistogram back(TLatencyHistogramLayout{1, 1, 1});
        QString error;
        ASSERT_TRUE(TLatencyHistogram::FromJson(throughText(h.ToJson()), back, error)) << error.toStdString();
        EXPECT_EQ(back, h);
        EXPECT_EQ(back.ValueAtPercentile(99), h.ValueAtPercentile(99));
    }

    // Figures past 2^63 - 1 are decimal text, and any figure may be.
    const QJsonObject json = extremes.ToJson();
    EXPECT_EQ(json.value(QLatin1String("max")), QJsonValue(QStringLiteral("18446744073709551615")));
    EXPECT_EQ(json.value(QLatin1String("sum")), QJsonValue(QStringLiteral("36893488151019103231")));
    QJsonObject asText = small.ToJson();
    asText.insert(QStringLiteral("count"), QStringLiteral("3"));
    TLatencyHistogram back;
    QString error;
    ASSERT_TRUE(TLatencyHistogram::FromJson(asText, back, error)) << error.toStdString();
    EXPECT_EQ(back, small);
}

// The record of {3, 3, 500, 7000}: buckets 3 (3), 378 (500..501) and 858 (6976..7007); its values allow
// a sum from 3 + 3 + 500 + 6976 = 7482 to 3 + 3 + 501 + 7000 = 7507.
QJsonObject goodRecord() { return histogramOf({3, 3, 500, 7000}).ToJson(); }

// Keeps order, repeats and odd figures just as they are given, which lets the cases below write
// lists that a real histogram would not produce.
QJsonArray pairsOf(std::initializer_list<std::pair<QJsonValue, QJsonValue>> pairs)
{
    QJsonArray buckets;
    for (const auto& [index, count] : pairs)
        buckets.append(QJsonArray{index, count});
    return buckets;
}

using TEdit = std::function<void(QJsonObject&)>;

// The key is kept as a pointer, so it has to outlive the edit; the callers pass string literals.
// The value is copied. Inserting under a key that is there already replaces its value.
TEdit setting(const char* key, const QJsonValue& value)
{
    return [key, value](QJsonObject& o) { o.insert(QLatin1String(key), value); };
}

// toObject gives a copy of the nested layout, so the changed copy has to be put back into the
// record for the edit to take effect.
TEdit settingLayout(const char* key, const QJsonValue& value)
{
    return [key, value](QJsonObject& o) {
        QJsonObject layout = o.value(QLatin1String("layout")).toObject();
        layout.insert(QLatin1String(key), value);
        o.insert(QStringLiteral("layout"), layout);
    };
}

TEdit removing(const char* key)
{
    return [key](QJsonObject& o) { o.remove(QLatin1String(key)); };
}

// Runs a first and then b on the same record. Nested calls chain more edits, as in the case that
// changes buckets, count, min, max and sum together.
TEdit both(TEdit a, TEdit b)
{
    return [a, b](QJsonObject& o) {
        a(o);
        b(o);
    };
}

// The reason is a part of the expected message, long enough to show which check refused the
// record.
struct HostileCase {
    const char* what;
    TEdit edit;
    const char* reason;
};

TEST(LatencyHistogram, AHostileRecordIsRefusedWithItsReasonAndLeavesTheHistogramAsItWas)
{
    {
        // The record the cases damage is a good one.
        TLatencyHistogram h;
        QString error;
        ASSERT_TRUE(TLatencyHistogram::FromJson(goodRecord(), h, error)) << error.toStdString();
    }
    const QString twoTo64 = QStringLiteral("18446744073709551616");
    const QString mostCount = QStringLiteral("18446744073709551615");
    QJsonArray tooMany;
    // The loop includes 3287, so 3288 entries are listed, one more than there are buckets. The
    // expected message speaks of the length of the list, not of the last entry's index, which
    // would be too large as well.
    for (int i = 0; i <= 3287; ++i)
        tooMany.append(QJsonArray{i, 1});
    // Each edit breaks one rule and leaves the rest of the record able to reach that check. For a
    // min above the max, both stay within bucket 400, 576 to 579, and the sum 1155 is 578 + 577,
    // so only their order is left to refuse.
    const HostileCase cases[] = {
        {"no layout", removing("layout"), "the layout is missing"},
        {"a layout that is a number", setting("layout", 7), "the layout is not an object"},
        {"lowest 3", settingLayout("lowest", 3), "unknown layout: the lowest value, 3, is not a power of two"},
        {"lowest 0", settingLayout("lowest", 0), "unknown layout: the lowest value, 0, is not a power of two"},
        {"highest below lowest", settingLayout("highest", 0), "unknown layout: the highest value, 0, is below"},
        {"no highest",
         [](QJsonObject& o) {
             o.insert(QStringLiteral("layout"), QJsonObject{{"lowest", 1}});
         },
         "the layout's highest is missing"},
        {"0 sub-bucket bits", settingLayout("sub_bucket_bits", 0), "unknown layout: 0 sub-bucket bits"},
        {"13 sub-bucket bits", settingLayout("sub_bucket_bits", 13), "unknown layout: 13 sub-bucket bits"},
        {"2^32 + 7 sub-bucket bits, 7 when cut to 32 bits", settingLayout("sub_bucket_bits", qint64(4294967303)),
         "unknown layout: 4294967303 sub-bucket bits"},
        {"sub-bucket bits as a fraction", settingLayout("sub_bucket_bits", 7.5), "not a whole number"},
        {"no count", removing("count"), "count is missing"},
        {"a negative count", setting("count", -4), "count is -4, below 0"},
        {"a fractional count", setting("count", 4.5), "count is 4.5, not a whole number"},
        {"a count of 1e30", setting("count", 1e30), "too large for a JSON number"},
        {"a count in words", setting("count", "four"), "count is a text, not a whole number"},
        {"a count with a leading zero", setting("count", "04"), "count is a text, not a whole number"},
        {"a count that is true", setting("count", true), "count is not a number"},
        {"a count past 2^64 - 1", setting("count", twoTo64), "count is 18446744073709551616, larger than"},
        {"a count the buckets do not make", setting("count", 5), "add up to 4, not to the count 5"},
        {"no buckets", removing("buckets"), "the buckets are missing"},
        {"buckets that are an object", setting("buckets", QJsonObject{}), "the buckets are not a list"},
        {"a bucket of one figure", setting("buckets", QJsonArray{QJsonArray{3}}), "entry 1 is not an [index, count]"},
        {"a bucket of three figures", setting("buckets", QJsonArray{QJsonArray{3, 2, 1}}),
         "entry 1 is not an [index, count]"},
        {"a bucket that is a text", setting("buckets", QJsonArray{"3:4"}), "entry 1 is not an [index, count]"},
        {"an index past the last bucket", setting("buckets", pairsOf({{3, 2}, {378, 1}, {3287, 1}})),
         "the index of bucket entry 3 is 3287, larger than 3286"},
        {"an index far past the last bucket", setting("buckets", pairsOf({{qint64(1) << 40, 4}})), "larger than 3286"},
        {"a negative index", setting("buckets", pairsOf({{-1, 2}, {378, 1}, {858, 1}})), "below 0"},
        {"a fractional index", setting("buckets", pairsOf({{3, 2}, {378.5, 1}, {858, 1}})), "not a whole number"},
        {"an index twice", setting("buckets", pairsOf({{3, 1}, {3, 1}, {378, 1}, {858, 1}})),
         "bucket 3 is listed twice"},
        {"indexes out of order", setting("buckets", pairsOf({{378, 1}, {3, 2}, {858, 1}})),
         "bucket 3 is listed after bucket 378"},
        {"a negative count in a bucket", setting("buckets", pairsOf({{3, -2}, {378, 1}, {858, 1}})),
         "the count of bucket entry 1 is -2, below 0"},
        {"a fractional count in a bucket", setting("buckets", pairsOf({{3, 1.5}, {378, 1}, {858, 1}})),
         "the count of bucket entry 1 is 1.5, not a whole number"},
        {"an empty bucket listed", setting("buckets", pairsOf({{3, 2}, {100, 0}, {378, 1}, {858, 1}})),
         "bucket 100 has a count of 0"},
        {"bucket counts that overflow", setting("buckets", pairsOf({{3, mostCount}, {378, 1}, {858, 1}})),
         "add up to 18446744073709551617, more than a count can hold"},
        {"more bucket entries than the layout has buckets", setting("buckets", tooMany),
         "3288 buckets are listed, more than the layout's 3287"},
        {"a min below its bucket", setting("min", 2), "min 2 lies outside the lowest bucket with values, bucket 3"},
        {"a min above its bucket", setting("min", 4), "min 4 lies outside the lowest bucket with values"},
        {"a max above its bucket", setting("max", 7008),
         "max 7008 lies outside the highest bucket with values, "
         "bucket 858, of 6976 to 7007"},
        {"a max below its bucket", setting("max", 6975), "max 6975 lies outside the highest bucket"},
        {"a min above the max in one bucket",
         both(setting("buckets", pairsOf({{400, 2}})), // 576..579
              both(setting("count", 2), both(setting("min", 578), both(setting("max", 577), setting("sum", 1155))))),
         "min 578 is above max 577"},
        {"an empty histogram with a min",
         both(setting("buckets", QJsonArray{}), both(setting("count", 0), both(setting("max", 0), setting("sum", 0)))),
         "an empty histogram has min, max and sum 0, not 3, 0 and 0"},
        {"a sum above what the buckets allow", setting("sum", 7508),
         "the sum 7508 lies outside what the buckets "
         "allow, 7482 to 7507"},
        {"a sum below what the buckets allow", setting("sum", 7481), "the sum 7481 lies outside"},
        {"a negative sum", setting("sum", -7506), "sum is -7506, below 0"},
        {"a sum of 1e300", setting("sum", 1e300), "sum is 1e+300, too large for a JSON number"},
        {"a sum past 128 bits", setting("sum", "340282366920938463463374607431768211456"),
         "larger than 128 bits can hold"},
        {"a sum in range of 128 bits but not of the buckets", setting("sum", "99999999999999999999999999"),
         "the sum 99999999999999999999999999 lies outside"},
    };
    // Its values differ from those of the damaged records, so a read that had stored anything
    // before it failed would show up in the comparison.
    const TLatencyHistogram before = histogramOf({42, 4242});
    for (const HostileCase& c : cases) {
        // Every case begins with a fresh good record, so edits do not add up from one case to the
        // next.
        QJsonObject record = goodRecord();
        c.edit(record);
        TLatencyHistogram h = before;
        QString error;
        EXPECT_FALSE(TLatencyHistogram::FromJson(throughText(record), h, error)) << c.what;
        EXPECT_TRUE(error.contains(QLatin1String(c.reason)))
            << c.what << ": \"" << error.toStdString() << "\", expected \"" << c.reason << "\"";
        EXPECT_EQ(h, before) << c.what;
    }
}

TEST(LatencyHistogram, AMergeOfAnotherLayoutOrPastTheLargestCountIsRefusedAndChangesNothing)
{
    // Each layout differs from the standard one in a single field, so a comparison that overlooked
    // lowest, highest or the sub-bucket bits would let one of them through.
    const TLatencyHistogramLayout others[] = {{2, kHour, 7}, {1, kHour * 2, 7}, {1, kHour, 8}};
    const TLatencyHistogram before = histogramOf({5, 50, 500});
    for (const TLatencyHistogramLayout& layout : others) {
        TLatencyHistogram h = before;
        QString error;
        EXPECT_FALSE(h.Merge(histogramOf({5, 50, 500}, layout), error)) << layout.ToString().toStdString();
        EXPECT_TRUE(error.contains(QLatin1String("different layouts"))) << error.toStdString();
        EXPECT_EQ(h, before);
    }

    // A record from elsewhere may hold the largest count there is; one more value does not fit.
    QJsonObject full = histogramOf({7}).ToJson();
    full.insert(QStringLiteral("count"), QStringLiteral("18446744073709551615"));
    // Bucket 7 holds only the value 7, so with this count the sum has a single allowed value, and
    // min and max can stay at 7 as recorded.
    full.insert(QStringLiteral("buckets"), pairsOf({{7, QStringLiteral("18446744073709551615")}}));
    full.insert(QStringLiteral("sum"), QStringLiteral("129127208515966861305")); // 7 (2^64 - 1)
    TLatencyHistogram most;
    QString error;
    ASSERT_TRUE(TLatencyHistogram::FromJson(full, most, error)) << error.toStdString();
    EXPECT_EQ(most.Count(), UINT64_MAX);
    const TLatencyHistogram copy = most;
    // The merge would need a count of 2^64. It must notice this before it changes any bucket, as
    // the comparison with the copy shows.
    EXPECT_FALSE(most.Merge(histogramOf({7}), error));
    EXPECT_TRUE(error.contains(QLatin1String("the merged count would pass"))) << error.toStdString();
    EXPECT_EQ(most, copy);
}

} // namespace
