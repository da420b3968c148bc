#pragma once
// A log-linear histogram of latencies in microseconds, for runs whose transactions are too many to keep
// one by one: each client records its transactions into a histogram of its own, the run merges them at
// the end, and records of the same layout from several machines merge exactly by adding bucket by bucket.
//
// Buckets. A layout has 2^s linear sub-buckets in every power of two (s = subBucketBits): values below
// 2^(s+1) units (a unit is the layout's lowest) have a bucket each, and from there on the values from 2^k
// to 2^(k+1) - 1 share 2^s buckets of equal width 2^(k-s). From 2^s units up a bucket is thus never wider
// than 1/2^s of the values it holds (0.78 % at the standard s = 7), and below that it is one unit wide
// (one microsecond at the standard lowest of 1). A value's bucket comes from its highest set bit and a
// shift, without division. Values below lowest are counted in bucket 0, values above highest in the top
// bucket (the bucket of highest); min and max keep the exact values, the sum keeps them exactly too.
//
// Threads. A histogram has no lock and is not to be shared: each client thread owns its own and records
// into it alone, and the run merges the clients' histograms once their threads have ended. Record never
// allocates (every bucket is allocated when the histogram is made) and costs about thirty instructions,
// without a branch.
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <vector>

// The bucket layout, fixed when a histogram is made. Histograms merge only with the same layout.
struct TLatencyHistogramLayout {
    uint64_t lowest = 1;           // the unit of the lowest buckets: a power of two
    uint64_t highest = 3600000000; // one hour: higher values are counted in the top bucket
    unsigned subBucketBits = 7;    // 128 sub-buckets per power of two

    // The finest layout taken: 2^12 sub-buckets per power of two, at most 217,088 buckets (1.7 MB) over
    // the whole 64-bit range. The standard layout has 3,287 buckets (26 KB).
    static constexpr unsigned kMaxSubBucketBits = 12;

    // False, with the reason in error, unless lowest is a power of two, highest is at least lowest, and
    // subBucketBits is from 1 to kMaxSubBucketBits.
    bool Valid(QString& error) const;
    QString ToString() const;

    friend bool operator==(const TLatencyHistogramLayout& a, const TLatencyHistogramLayout& b)
    {
        return a.lowest == b.lowest && a.highest == b.highest && a.subBucketBits == b.subBucketBits;
    }
    friend bool operator!=(const TLatencyHistogramLayout& a, const TLatencyHistogramLayout& b) { return !(a == b); }
};

// An exact sum of microsecond values: two 64-bit words hold the sum of 2^64 values of 2^64 - 1 each.
struct TLatencySum {
    uint64_t high = 0;
    uint64_t low = 0;

    void Add(uint64_t value)
    {
        low += value;
        high += low < value;
    }
    double ToDouble() const { return double(high) * 18446744073709551616.0 + double(low); }

    friend bool operator==(const TLatencySum& a, const TLatencySum& b) { return a.high == b.high && a.low == b.low; }
    friend bool operator!=(const TLatencySum& a, const TLatencySum& b) { return !(a == b); }
};

// A cache line of its own, so that the clients' histograms held side by side (in a vector, say) do not
// slow each other's records down.
class alignas(64) TLatencyHistogram {
public:
    // Allocates every bucket of the layout; throws std::invalid_argument for a layout that is not Valid.
    explicit TLatencyHistogram(const TLatencyHistogramLayout& layout = {});

    void Record(uint64_t us)
    {
        ++counts_[IndexOf(us)];
        ++count_;
        sum_.Add(us);
        min_ = us < min_ ? us : min_;
        max_ = us > max_ ? us : max_;
    }

    // Adds other's buckets, count, sum and extremes to these. False, with the reason in error and this
    // histogram unchanged, when other has another layout or the merged count would pass 2^64 - 1.
    bool Merge(const TLatencyHistogram& other, QString& error);

    // The p-th percentile (p from 0 to 100) by nearest rank: the smallest recorded value such that at
    // least p % of the values are at or below it, i.e. the value of rank ceil(p / 100 * Count()) in
    // ascending order. The histogram knows that value to its bucket and answers the bucket's highest
    // equivalent value, so that at least p % of the values are at or below the answer and the answer is
    // less than a bucket's width (0.78 % at s = 7) above the value; the answer is kept within Min() and
    // Max(). p 0 (or less) gives Min(), p 100 (or more) Max(), an empty histogram 0. A percentile among
    // values above the layout's highest gives the top bucket's highest equivalent value (p 100 still
    // gives the exact maximum).
    uint64_t ValueAtPercentile(double p) const;

    uint64_t Count() const { return count_; }
    uint64_t Min() const { return count_ ? min_ : 0; }
    uint64_t Max() const { return max_; }
    const TLatencySum& Sum() const { return sum_; }
    // The average of the recorded values; 0 for an empty histogram.
    double Mean() const { return count_ ? sum_.ToDouble() / double(count_) : 0; }

    const TLatencyHistogramLayout& Layout() const { return layout_; }
    size_t BucketCount() const { return counts_.size(); }
    uint64_t CountAt(size_t index) const { return counts_[index]; }
    // The bucket a value is counted in.
    size_t IndexOf(uint64_t us) const
    {
        const uint64_t units = (us < layout_.highest ? us : layout_.highest) >> unitShift_;
        // The power of two of the value's highest bit, and no less than that of the linear range.
        const unsigned shift = unsigned(63 - __builtin_clzll(units | linearMask_)) - layout_.subBucketBits;
        return (size_t(shift) << layout_.subBucketBits) + size_t(units >> shift);
    }
    // The lowest and the highest value a bucket holds (the top bucket also takes every value above).
    uint64_t LowestEquivalentValue(size_t index) const;
    uint64_t HighestEquivalentValue(size_t index) const;

    // The run record's form: {"layout": {"lowest", "highest", "sub_bucket_bits"}, "count", "min", "max",
    // "sum", "buckets": [[index, count], ...]} with only the non-empty buckets, in increasing index. A
    // figure up to 2^63 - 1 is a JSON number; a larger one (a sum, or values near 2^64) is its decimal
    // digits in a string, so that every figure reads back exactly. An empty histogram has min, max and
    // sum 0.
    QJsonObject ToJson() const;
    // Reads what ToJson writes, from a record that may come from anywhere: false, with the reason in error
    // and histogram unchanged, for a layout that is not Valid, a figure that is not a whole number from 0
    // up (or too large), a bucket that is not an [index, count] pair, an index beyond the layout's
    // buckets, indexes that repeat or do not increase, a count of 0, counts that do not add up to count, a
    // min or max outside the lowest or highest bucket with values, or a sum that overflows or lies outside
    // what the buckets allow. It allocates no more than the layout's buckets.
    static bool FromJson(const QJsonObject& object, TLatencyHistogram& histogram, QString& error);

    // Same layout, buckets, count, min, max and sum.
    friend bool operator==(const TLatencyHistogram& a, const TLatencyHistogram& b);
    friend bool operator!=(const TLatencyHistogram& a, const TLatencyHistogram& b) { return !(a == b); }

private:
    TLatencyHistogramLayout layout_;
    unsigned unitShift_ = 0;  // log2 of lowest
    uint64_t linearMask_ = 0; // 2^(s+1) - 1: the values of the buckets of width one unit
    std::vector<uint64_t> counts_;
    uint64_t count_ = 0;
    uint64_t min_ = UINT64_MAX; // kept so that Record needs no test of an empty histogram
    uint64_t max_ = 0;
    TLatencySum sum_;
};
