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

    // Kept apart: a deque counts its elements from its nodes, and the readers ask at every field.
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    size_t memoryUsed() const { return size_ * (wide_ ? sizeof(uint64_t) : sizeof(uint32_t)); }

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
    void pushBack(Start s)
    {
        if (!wide_ && narrow(s))
            starts_.push_back(pack(s));
        else
            pushBackWide(s);
        ++size_;
    }
    void setBack(Start s); // the last row moved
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
    void pushBackWide(Start s);

    bool wide_ = false;
    size_t size_ = 0;
    std::deque<uint32_t> starts_;
    std::deque<uint64_t> wideStarts_;
};

} // namespace db
