/*
 * Keeps the starts in one of two deques, picked by wide_: a start that does not fit 32 bits moves
 * them all to the 64-bit one, and only clear() goes back.
 */
#include "db/RowStarts.h"

#include <iterator>

namespace db {

void RowStarts::clear()
{
    starts_.clear();
    wideStarts_.clear();
    wide_ = false;
    size_ = 0;
}

void RowStarts::widenFor(Start s)
{
    if (wide_ || narrow(s))
        return;
    // Block 3, offset 5 is held as 3 << 22 | 5 and becomes 3 << 32 | 5.
    for (uint32_t packed : starts_)
        wideStarts_.push_back(uint64_t(packed >> kOffsetBits) << 32 | (packed & kOffsetMask));
    starts_ = std::deque<uint32_t>(); // gives its memory back
    wide_ = true;
}

void RowStarts::pushBackWide(Start s)
{
    widenFor(s);
    wideStarts_.push_back(packWide(s));
}

void RowStarts::setBack(Start s)
{
    widenFor(s);
    if (wide_)
        wideStarts_.back() = packWide(s);
    else
        starts_.back() = pack(s);
}

void RowStarts::replaceWithBack(size_t row)
{
    // Needs at least one row; when row is the last one, this just drops it.
    if (wide_) {
        wideStarts_[row] = wideStarts_.back();
        wideStarts_.pop_back();
    } else {
        starts_[row] = starts_.back();
        starts_.pop_back();
    }
    --size_;
}

void RowStarts::moveBackTo(size_t row)
{
    if (wide_) {
        // Taken out before the insert, so row counts among the starts that remain, and a row equal
        // to their number puts it back at the end. size_ stays as it was.
        const uint64_t s = wideStarts_.back();
        wideStarts_.pop_back();
        wideStarts_.insert(wideStarts_.begin() + std::ptrdiff_t(row), s);
    } else {
        const uint32_t s = starts_.back();
        starts_.pop_back();
        starts_.insert(starts_.begin() + std::ptrdiff_t(row), s);
    }
}

void RowStarts::remove(size_t row)
{
    if (wide_)
        wideStarts_.erase(wideStarts_.begin() + std::ptrdiff_t(row));
    else
        starts_.erase(starts_.begin() + std::ptrdiff_t(row));
    --size_;
}

} // namespace db
