/*
 * Answers percentile queries, merges and JSON round trips from a histogram kept as one count per
 * bucket plus a total count, sum, min and max. The layout fixes the bucket bounds, so a bucket
 * index has a meaning only together with it, and merging demands equal layouts. The bucket counts
 * must add up to the total count: the percentile walk and the overflow check of a merge rely on
 * it. FromJson therefore checks the figures against each other before it hands over a histogram.
 * Sums are computed in 128 bits and stored as two 64-bit halves.
 */
#include "results/LatencyHistogram.h"

#include <QJsonArray>
#include <QJsonValue>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Sums and the bounds of sums need 128 bits: a count of up to 2^64 - 1 times a value of up to 2^64 - 1.
__extension__ typedef unsigned __int128 TWide;
constexpr TWide kWideMax = ~TWide(0);
constexpr int64_t kLargestNumber = INT64_MAX; // the largest figure written as a JSON number

// The high half is widened before the shift, as shifting a 64-bit value by 64 is undefined. sumOf
// is the inverse.
TWide wideOf(const TLatencySum& sum) { return TWide(sum.high) << 64 | sum.low; }

TLatencySum sumOf(TWide value)
{
    TLatencySum sum;
    sum.high = uint64_t(value >> 64);
    sum.low = uint64_t(value);
    return sum;
}

// Fills the buffer from its end, as the lowest digit comes out first. The largest 128-bit value
// has 39 digits, so 40 places are enough, and the do loop gives 0 its one digit. There is no
// terminator, hence the explicit length.
QString decimal(TWide value)
{
    char digits[40];
    char* p = digits + sizeof digits;
    do {
        *--p = char('0' + int(value % 10));
        value /= 10;
    } while (value != 0);
    return QString::fromLatin1(p, qsizetype(digits + sizeof digits - p));
}

// 2^63 - 1 is still written as a number; 2^63 becomes the string "9223372036854775808". readFigure
// takes both forms back.
QJsonValue figureValue(TWide value)
{
    if (value <= TWide(kLargestNumber))
        return QJsonValue(qint64(value));
    return QJsonValue(decimal(value));
}

// A whole number from 0 to most: a JSON number, or (for figures past 2^63 - 1) decimal digits in a string.
bool readFigure(const QJsonValue& value, const QString& name, TWide most, TWide& out, QString& error)
{
    if (value.isDouble()) {
        // The double serves for the checks and the messages alone. The figure itself comes from
        // toInteger, since an integer such as 2^53 + 1 would be rounded as a double.
        const double d = value.toDouble();
        if (!std::isfinite(d) || d != std::floor(d)) {
            error = QStringLiteral("%1 is %2, not a whole number").arg(name).arg(d);
            return false;
        }
        if (d < 0) {
            error = QStringLiteral("%1 is %2, below 0").arg(name).arg(d);
            return false;
        }
        // Negative figures are refused above, so -1 can only be the default that toInteger returns
        // for a number outside the 64-bit range, such as 1e19.
        const qint64 n = value.toInteger(-1);
        if (n < 0) {
            error = QStringLiteral("%1 is %2, too large for a JSON number to hold exactly (a figure past %3 is "
                                   "written as decimal digits in a string)")
                        .arg(name)
                        .arg(d)
                        .arg(kLargestNumber);
            return false;
        }
        out = TWide(n);
    } else if (value.isString()) {
        const QString text = value.toString();
        // Leading zeros are refused, so a figure has one spelling as a string: "0" and "70" pass,
        // "070" does not. A small figure may come as a string too. Texts of more than 40
        // characters fail here without being walked.
        bool digits = !text.isEmpty() && text.size() <= 40 && (text.size() == 1 || text[0] != QLatin1Char('0'));
        TWide n = 0;
        for (qsizetype i = 0; digits && i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9') {
                digits = false;
                break;
            }
            const unsigned digit = unsigned(c - u'0');
            // Tests n * 10 + digit against the 128-bit limit before computing it; afterwards the
            // product would already have wrapped.
            if (n > (kWideMax - digit) / 10) {
                error = QStringLiteral("%1 is %2, larger than 128 bits can hold").arg(name, text);
                return false;
            }
            n = n * 10 + digit;
        }
        if (!digits) {
            error = QStringLiteral("%1 is a text, not a whole number in decimal digits").arg(name);
            return false;
        }
        out = n;
    } else if (value.isUndefined()) {
        error = QStringLiteral("%1 is missing").arg(name);
        return false;
    } else {
        error = QStringLiteral("%1 is not a number").arg(name);
        return false;
    }
    // The bound applies to both forms. out is already set when this fails, so callers may use it
    // only after true.
    if (out > most) {
        error = QStringLiteral("%1 is %2, larger than %3").arg(name, decimal(out), decimal(most));
        return false;
    }
    return true;
}

} // namespace

bool TLatencyHistogramLayout::Valid(QString& error) const
{
    // A power of two has a single bit set, which the mask clears: 8 & 7 is 0, but 12 & 11 is 8.
    // Zero would pass the mask and is tested by itself. The bucket arithmetic needs a power of two
    // because it scales by shifting.
    if (lowest == 0 || (lowest & (lowest - 1)) != 0) {
        error = QStringLiteral("the lowest value, %1, is not a power of two").arg(lowest);
        return false;
    }
    if (highest < lowest) {
        error = QStringLiteral("the highest value, %1, is below the lowest, %2").arg(highest).arg(lowest);
        return false;
    }
    if (subBucketBits < 1 || subBucketBits > kMaxSubBucketBits) {
        error = QStringLiteral("%1 sub-bucket bits are outside 1 to %2").arg(subBucketBits).arg(kMaxSubBucketBits);
        return false;
    }
    return true;
}

QString TLatencyHistogramLayout::ToString() const
{
    return QStringLiteral("lowest %1, highest %2, %3 sub-bucket bits").arg(lowest).arg(highest).arg(subBucketBits);
}

TLatencyHistogram::TLatencyHistogram(const TLatencyHistogramLayout& layout) : layout_(layout)
{
    QString error;
    // Must come before the shift is derived, as counting the trailing zeros of 0 is undefined.
    // Code that takes a layout from outside calls Valid first, as FromJson does, to get a message
    // instead of an exception.
    if (!layout.Valid(error))
        throw std::invalid_argument("latency histogram: " + error.toStdString());
    unitShift_ = unsigned(__builtin_ctzll(layout.lowest));
    // Covers the units that have a bucket to themselves: with 3 sub-bucket bits the mask is 15,
    // for the values 0 to 15 times lowest. From there on the buckets widen.
    linearMask_ = (uint64_t(2) << layout.subBucketBits) - 1;
    counts_.assign(IndexOf(layout.highest) + 1, 0);
}

// The first 2^(s + 1) buckets are one unit wide, and after that the width doubles every 2^s
// buckets. With lowest 1 and 3 bits, index 10 starts at 10. Index 16 has 16 >> 3 = 2, so shift 1,
// and starts at (16 - 8) << 1 = 16; index 24 has shift 2 and starts at (24 - 16) << 2 = 32. The
// index must be below the number of buckets.
uint64_t TLatencyHistogram::LowestEquivalentValue(size_t index) const
{
    const unsigned s = layout_.subBucketBits;
    if (index < (size_t(1) << s))
        return uint64_t(index) << unitShift_;
    const unsigned shift = unsigned(index >> s) - 1;
    return (uint64_t(index - (size_t(shift) << s)) << shift) << unitShift_;
}

// The start of the bucket plus its width less one, the width being 2^shift units. With lowest 1
// and 3 bits, bucket 16 covers 16 to 17 and bucket 24 covers 32 to 35.
uint64_t TLatencyHistogram::HighestEquivalentValue(size_t index) const
{
    const unsigned s = layout_.subBucketBits;
    const unsigned shift = index < (size_t(1) << s) ? 0 : unsigned(index >> s) - 1;
    return LowestEquivalentValue(index) + ((uint64_t(1) << (shift + unitShift_)) - 1);
}

bool TLatencyHistogram::Merge(const TLatencyHistogram& other, QString& error)
{
    // Each check comes before the first change, so a refused merge leaves this histogram as it
    // was. Equal layouts also mean equally long counts_ with the same bounds at each index.
    if (other.layout_ != layout_) {
        error = QStringLiteral("the histograms have different layouts (%1; %2)")
                    .arg(layout_.ToString(), other.layout_.ToString());
        return false;
    }
    if (other.count_ > UINT64_MAX - count_) {
        error = QStringLiteral("the merged count would pass %1").arg(UINT64_MAX);
        return false;
    }
    const TWide sum = wideOf(sum_);
    const TWide otherSum = wideOf(other.sum_);
    if (otherSum > kWideMax - sum) {
        error = QStringLiteral("the merged sum would pass 128 bits");
        return false;
    }
    // No bucket can overflow here: each is at most its histogram's count, and the two counts
    // together were found to fit.
    for (size_t i = 0; i < counts_.size(); ++i)
        counts_[i] += other.counts_[i];
    count_ += other.count_;
    sum_ = sumOf(sum + otherSum);
    min_ = std::min(min_, other.min_);
    max_ = std::max(max_, other.max_);
    return true;
}

// Walks the buckets until the running count reaches the wanted rank and returns the upper end of
// that bucket, kept within min and max. The result is thus exact to the width of a bucket, not to
// the value recorded.
uint64_t TLatencyHistogram::ValueAtPercentile(double p) const
{
    if (count_ == 0)
        return 0;
    if (!(p > 0)) // NaN too
        return min_;
    if (p >= 100)
        return max_;
    // The rank ceil(p / 100 * count), forgiving the rounding of p's decimal digits: 99.9 of 1000 values is
    // rank 999, though the double nearest 99.9 is a little above it.
    const long double x = (long double)p / 100 * (long double)count_;
    // The slack is relative, 1e-14 of the rank, well above the rounding error of a double, which
    // is about 1e-16. A true fraction still rounds up: 50 percent of 3 values is 1.5, rank 2.
    const long double rank = std::ceil(x - x * 1e-14L);
    // A rank of at least 1 keeps empty buckets at the start from matching, since seen >= 0 would
    // hold at once. The upper limit keeps the rank reachable and the conversion to 64 bits in
    // range.
    const uint64_t wanted = rank < 1 ? 1 : rank >= (long double)count_ ? count_ : uint64_t(rank);
    uint64_t seen = 0;
    for (size_t i = 0; i < counts_.size(); ++i) {
        seen += counts_[i];
        // With lowest 1 and 3 bits, a single value of 16 falls in the bucket 16 to 17; the clamp
        // makes the answer 16, not 17.
        if (seen >= wanted)
            return std::clamp(HighestEquivalentValue(i), min_, max_);
    }
    return max_;
}

QJsonObject TLatencyHistogram::ToJson() const
{
    QJsonObject layout;
    layout.insert(QStringLiteral("lowest"), figureValue(layout_.lowest));
    layout.insert(QStringLiteral("highest"), figureValue(layout_.highest));
    layout.insert(QStringLiteral("sub_bucket_bits"), int(layout_.subBucketBits));
    QJsonArray buckets;
    // Only buckets with values are written, as [index, count] pairs in increasing index. FromJson
    // insists on both.
    for (size_t i = 0; i < counts_.size(); ++i)
        if (counts_[i] != 0)
            buckets.append(QJsonArray{qint64(i), figureValue(counts_[i])});
    QJsonObject object;
    object.insert(QStringLiteral("layout"), layout);
    object.insert(QStringLiteral("count"), figureValue(count_));
    // FromJson accepts no min but 0 when the count is 0.
    object.insert(QStringLiteral("min"), figureValue(Min()));
    object.insert(QStringLiteral("max"), figureValue(max_));
    object.insert(QStringLiteral("sum"), figureValue(wideOf(sum_)));
    object.insert(QStringLiteral("buckets"), buckets);
    return object;
}

// Works on local figures and a local histogram, which replaces the caller's only at the very end,
// so each failure leaves histogram unchanged.
bool TLatencyHistogram::FromJson(const QJsonObject& object, TLatencyHistogram& histogram, QString& error)
{
    const QJsonValue layoutValue = object.value(QLatin1String("layout"));
    if (!layoutValue.isObject()) {
        error = layoutValue.isUndefined() ? QStringLiteral("the layout is missing")
                                          : QStringLiteral("the layout is not an object");
        return false;
    }
    const QJsonObject layoutObject = layoutValue.toObject();
    TLatencyHistogramLayout layout;
    TWide lowest = 0;
    TWide highest = 0;
    TWide bits = 0;
    if (!readFigure(layoutObject.value(QLatin1String("lowest")), QStringLiteral("the layout's lowest"), UINT64_MAX,
                    lowest, error)
        || !readFigure(layoutObject.value(QLatin1String("highest")), QStringLiteral("the layout's highest"), UINT64_MAX,
                       highest, error)
        || !readFigure(layoutObject.value(QLatin1String("sub_bucket_bits")),
                       QStringLiteral("the layout's sub_bucket_bits"), UINT64_MAX, bits, error))
        return false;
    // Tested before narrowing to unsigned, where a figure such as 2^32 + 3 would turn into a
    // plausible 3.
    if (bits > TLatencyHistogramLayout::kMaxSubBucketBits) {
        error = QStringLiteral("unknown layout: %1 sub-bucket bits are outside 1 to %2")
                    .arg(decimal(bits))
                    .arg(TLatencyHistogramLayout::kMaxSubBucketBits);
        return false;
    }
    layout.lowest = uint64_t(lowest);
    layout.highest = uint64_t(highest);
    layout.subBucketBits = unsigned(bits);
    QString why;
    if (!layout.Valid(why)) {
        error = QStringLiteral("unknown layout: %1").arg(why);
        return false;
    }

    TWide count = 0;
    TWide min = 0;
    TWide max = 0;
    TWide sum = 0;
    if (!readFigure(object.value(QLatin1String("count")), QStringLiteral("count"), UINT64_MAX, count, error)
        || !readFigure(object.value(QLatin1String("min")), QStringLiteral("min"), UINT64_MAX, min, error)
        || !readFigure(object.value(QLatin1String("max")), QStringLiteral("max"), UINT64_MAX, max, error)
        || !readFigure(object.value(QLatin1String("sum")), QStringLiteral("sum"), kWideMax, sum, error))
        return false;
    const QJsonValue bucketsValue = object.value(QLatin1String("buckets"));
    if (!bucketsValue.isArray()) {
        error = bucketsValue.isUndefined() ? QStringLiteral("the buckets are missing")
                                           : QStringLiteral("the buckets are not a list");
        return false;
    }
    const QJsonArray buckets = bucketsValue.toArray();

    // The layout has passed Valid, so this constructor does not throw for it.
    TLatencyHistogram h(layout);
    const size_t bucketCount = h.counts_.size();
    // The indexes must increase, so a longer list could not be right; it is refused before its
    // entries are read.
    if (size_t(buckets.size()) > bucketCount) {
        error = QStringLiteral("%1 buckets are listed, more than the layout's %2").arg(buckets.size()).arg(bucketCount);
        return false;
    }
    TWide total = 0;
    size_t first = 0;
    size_t last = 0;
    for (qsizetype k = 0; k < buckets.size(); ++k) {
        const QJsonValue entry = buckets[k];
        const QJsonArray pair = entry.toArray();
        if (!entry.isArray() || pair.size() != 2) {
            error = QStringLiteral("bucket entry %1 is not an [index, count] pair").arg(k + 1);
            return false;
        }
        TWide index = 0;
        TWide n = 0;
        if (!readFigure(pair[0], QStringLiteral("the index of bucket entry %1").arg(k + 1), bucketCount - 1, index,
                        error)
            || !readFigure(pair[1], QStringLiteral("the count of bucket entry %1").arg(k + 1), UINT64_MAX, n, error))
            return false;
        // Strict order rules out duplicates and makes the first and last entries the lowest and
        // highest buckets in use, which the checks of min and max need. The first entry is exempt,
        // as last starts at 0 and would refuse bucket 0.
        if (k > 0 && size_t(index) <= last) {
            error = size_t(index) == last
                        ? QStringLiteral("bucket %1 is listed twice").arg(decimal(index))
                        : QStringLiteral("bucket %1 is listed after bucket %2: the buckets go in increasing index")
                              .arg(decimal(index))
                              .arg(last);
            return false;
        }
        if (n == 0) {
            error = QStringLiteral("bucket %1 has a count of 0 (empty buckets are left out)").arg(decimal(index));
            return false;
        }
        if (k == 0)
            first = size_t(index);
        last = size_t(index);
        total += n; // no more than 2^18 counts of 2^64 - 1 each: no overflow
        h.counts_[last] = uint64_t(n);
    }
    // The comparison with count would fail as well, but this gives the more precise reason.
    if (total > UINT64_MAX) {
        error = QStringLiteral("the bucket counts add up to %1, more than a count can hold").arg(decimal(total));
        return false;
    }
    if (total != count) {
        error =
            QStringLiteral("the bucket counts add up to %1, not to the count %2").arg(decimal(total), decimal(count));
        return false;
    }
    if (count == 0) {
        if (min != 0 || max != 0 || sum != 0) {
            error = QStringLiteral("an empty histogram has min, max and sum 0, not %1, %2 and %3")
                        .arg(decimal(min), decimal(max), decimal(sum));
            return false;
        }
    } else {
        const auto range = [&h](size_t index) {
            return QStringLiteral("bucket %1, of %2 to %3")
                .arg(index)
                .arg(h.LowestEquivalentValue(index))
                .arg(h.HighestEquivalentValue(index));
        };
        if (h.IndexOf(uint64_t(min)) != first) {
            error =
                QStringLiteral("min %1 lies outside the lowest bucket with values, %2").arg(decimal(min), range(first));
            return false;
        }
        if (h.IndexOf(uint64_t(max)) != last) {
            error =
                QStringLiteral("max %1 lies outside the highest bucket with values, %2").arg(decimal(max), range(last));
            return false;
        }
        // Still needed after the bucket checks, as both may lie in one bucket: in the bucket 16 to
        // 17, a min of 17 and a max of 16 pass those.
        if (min > max) {
            error = QStringLiteral("min %1 is above max %2").arg(decimal(min), decimal(max));
            return false;
        }
        // Every value of a bucket lies within the bucket (the top one reaches past highest) and within min
        // and max, so the sum lies within these bounds; they cannot overflow, as the counts add up to count.
        TWide least = 0;
        // For example, with lowest 1 and 3 bits, two values in bucket 16 (16 to 17), one in bucket
        // 24 (32 to 35), min 16 and max 33: least is 2 * 16 + 32 = 64 and most is 2 * 17 + 33 =
        // 67, so a sum from 64 to 67 is accepted.
        TWide most = 0;
        const size_t top = bucketCount - 1;
        for (size_t i = first; i <= last; ++i) {
            if (h.counts_[i] == 0)
                continue;
            const uint64_t low = std::max(h.LowestEquivalentValue(i), uint64_t(min));
            const uint64_t high = std::min(i == top ? UINT64_MAX : h.HighestEquivalentValue(i), uint64_t(max));
            least += TWide(h.counts_[i]) * low;
            most += TWide(h.counts_[i]) * high;
        }
        if (sum < least || sum > most) {
            error = QStringLiteral("the sum %1 lies outside what the buckets allow, %2 to %3")
                        .arg(decimal(sum), decimal(least), decimal(most));
            return false;
        }
        // Set only when there are values; an empty histogram keeps what the constructor gave it.
        h.min_ = uint64_t(min);
        h.max_ = uint64_t(max);
    }
    h.count_ = uint64_t(count);
    h.sum_ = sumOf(sum);
    histogram = std::move(h);
    return true;
}

// The shift and the mask follow from the layout and need no comparison. The bucket counts come
// last, so that a difference in a single figure spares the walk through them.
bool operator==(const TLatencyHistogram& a, const TLatencyHistogram& b)
{
    return a.layout_ == b.layout_ && a.count_ == b.count_ && a.min_ == b.min_ && a.max_ == b.max_ && a.sum_ == b.sum_
           && a.counts_ == b.counts_;
}
