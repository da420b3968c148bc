#pragma once
// Where each row of a row buffer begins: the number of its block and its offset in that block, in the
// rows' order. A start takes 32 bits while every block number fits 10 of them and every offset 22 (the
// first 2 GB of a result in blocks of up to 2 MB); the first start beyond turns them all into 64-bit
// ones. A deque keeps inserts at the front cheap and never moves what it holds as it grows.
#include <cstddef>
#include <cstdint>
#include <deque>

namespace db {

class RowStarts {
public:
    struct Start {
        size_t block;
        size_t offset;
    };

    size_t size() const { return wide_ ? wideStarts_.size() : starts_.size(); }
    bool empty() const { return size() == 0; }
    size_t memoryUsed() const
    {
        return wide_ ? wideStarts_.size() * sizeof(uint64_t) : starts_.size() * sizeof(uint32_t);
    }

    Start operator[](size_t row) const
    {
        if (!wide_) {
            const uint32_t s = starts_[row];
            return {s >> kOffsetBits, s & kOffsetMask};
        }
        const uint64_t s = wideStarts_[row];
        return {size_t(s >> 32), size_t(s & 0xffffffffu)};
    }

    void clear();
    void pushBack(Start s);
    void setBack(Start s); // the last row moved
    void removeBack();
    // The last row's start takes the place of the row's, which it gives up (a row written anew).
    void replaceWithBack(size_t row);
    // The last row's start moves to before the row's (a row inserted there).
    void moveBackTo(size_t row);
    void remove(size_t row);

private:
    static constexpr int kOffsetBits = 22;
    static constexpr uint32_t kOffsetMask = (uint32_t(1) << kOffsetBits) - 1;
    static constexpr size_t kNarrowBlocks = size_t(1) << (32 - kOffsetBits);
    static bool narrow(Start s) { return s.block < kNarrowBlocks && s.offset <= kOffsetMask; }
    static uint32_t pack(Start s) { return uint32_t(s.block << kOffsetBits | s.offset); }
    static uint64_t packWide(Start s) { return uint64_t(s.block) << 32 | s.offset; }
    void widenFor(Start s); // takes 64-bit starts when s needs them

    bool wide_ = false;
    std::deque<uint32_t> starts_;
    std::deque<uint64_t> wideStarts_;
};

} // namespace db
