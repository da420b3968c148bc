/*
 * Stores rows as tagged cells written one after another into blocks, with rows_ telling where each
 * row starts. A writer calls beginRow(), then one put method per column; these take space from
 * extend(), which falls back to nextBlock() when the block is full. Readers go through cell(),
 * where locate() works out the column offsets of one row and keeps them. Edits append a new row
 * and change only rows_, so whatever alters rows_ for existing rows must also reset cachedRow_.
 */
#include "db/RowBuffer.h"

#include "db/Values.h"

#include <QDateTime>
#include <QStringEncoder>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <sys/mman.h>

namespace db {

namespace {

// Capacities double from here, so nine doublings lead from 4 KiB to the 2 MiB limit and a small
// result stays small.
constexpr size_t kFirstBlock = 4096;
// Blocks grow to this; a larger row gets a block of its own. It is the size of a huge page: a large result
// then costs one page fault per block instead of hundreds.
constexpr size_t kLargestBlock = size_t(2) << 20;

// Cells follow each other without padding, so a number may lie at any address; memcpy reads it
// where a cast pointer would need alignment.
template <typename T>
T load(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The packed date-time: the tag in the low byte, the milliseconds of the day in the next 27 bits, the day
// in the top 29.
constexpr int kMsecBits = 27;
constexpr int kDayShift = 8 + kMsecBits;
// 27 bits hold up to 134,217,727, enough for the 86,399,999 of a day's last millisecond.
constexpr uint64_t kMsecMask = (uint64_t(1) << kMsecBits) - 1;
constexpr int64_t kPackedDays = int64_t(1) << (64 - kDayShift);
constexpr size_t kTinyTextSize = 128; // a text shorter than this has its length in its tag

// One limit for all buffers, which may be filled on different threads. Relaxed order is enough, as
// no other data depends on it.
std::atomic<size_t> memoryLimit{std::numeric_limits<size_t>::max()};

char* allocateBlock(size_t capacity)
{
    // Only a block of exactly the largest size is aligned for huge pages. Both kinds of memory are
    // released with free(), so freeBlocks() need not tell them apart.
    if (capacity != kLargestBlock)
        return static_cast<char*>(std::malloc(capacity));
    void* p = nullptr;
    if (posix_memalign(&p, kLargestBlock, capacity) != 0)
        return nullptr;
#ifdef MADV_HUGEPAGE
    madvise(p, capacity, MADV_HUGEPAGE);
#endif
    return static_cast<char*>(p);
}

} // namespace

// TinyText + 5 gives 6, the tag and five bytes. For ShortText, Text and Blob the entry covers just
// the head, and locate() adds the stored length. A new tag needs its size here, or the columns
// after it are misread.
const std::array<uint8_t, 256> RowBuffer::kCellSize = [] {
    std::array<uint8_t, 256> size{};
    size[Null] = 1;
    size[Int] = 9;
    size[Float] = 9;
    size[Text] = 5;
    size[Blob] = 5;
    size[DateTime] = 9;
    size[Int32] = 5;
    size[ShortText] = 2;
    size[PackedDateTime] = 8;
    for (size_t n = 0; n < kTinyTextSize; ++n)
        size[TinyText + n] = uint8_t(1 + n);
    return size;
}();

RowBuffer::~RowBuffer() { freeBlocks(0); }

void RowBuffer::SetMemoryLimit(size_t bytes) { memoryLimit = bytes ? bytes : std::numeric_limits<size_t>::max(); }

void RowBuffer::freeBlocks(size_t from)
{
    for (size_t i = from; i < blocks_.size(); ++i) {
        std::free(blocks_[i].data);
        reserved_ -= blocks_[i].capacity;
    }
    // The minimum keeps resize() from adding empty blocks when from lies past the end.
    blocks_.resize(std::min(from, blocks_.size()));
}

void RowBuffer::clear(bool keepMemory)
{
    if (!keepMemory)
        freeBlocks(0);
    current_ = 0;
    used_ = 0;
    rowStart_ = 0;
    rows_.clear();
    // Without this, row 0 of the next result could be read with the offsets of the previous one.
    cachedRow_ = -1;
}

void RowBuffer::fit()
{
    // With no rows even the first block can go, which the call below would keep.
    if (rows_.empty()) {
        clear();
        return;
    }
    freeBlocks(current_ + 1);
}

// Example: a 4096-byte block is used up to 4050 by a row begun at 4000, and 100 more bytes are
// wanted. partial is 50 and need 150, so those 50 bytes are copied to the start of the next block,
// of 8192 bytes if it is new, and the caller writes from offset 50.
char* RowBuffer::nextBlock(size_t n)
{
    // The row written so far moves along, so that every row lies in one block.
    const bool started = current_ < blocks_.size();
    const size_t partial = started ? used_ - rowStart_ : 0;
    const size_t need = partial + n;
    const size_t next = started ? current_ + 1 : current_;
    if (next < blocks_.size() && blocks_[next].capacity < need) { // a kept block too small for this row
        std::free(blocks_[next].data);
        reserved_ -= blocks_[next].capacity;
        blocks_.erase(blocks_.begin() + std::ptrdiff_t(next));
    }
    // After the erase the following kept block has slid into this place and is used if large
    // enough; otherwise the new block goes in before it.
    if (next >= blocks_.size() || blocks_[next].capacity < need) {
        const size_t grown = blocks_.empty() ? kFirstBlock : std::min(blocks_.back().capacity * 2, kLargestBlock);
        // A row larger than the block size gets room for what follows it as well.
        const size_t capacity = need > grown ? need + grown : grown;
        // Column offsets are 32-bit, so no block may be larger than they can address. The check
        // comes before current_ and used_ change.
        if (capacity > std::numeric_limits<uint32_t>::max()
            || reserved_ + capacity > memoryLimit.load(std::memory_order_relaxed))
            throw std::bad_alloc();
        char* data = allocateBlock(capacity);
        if (!data)
            throw std::bad_alloc();
        blocks_.insert(blocks_.begin() + std::ptrdiff_t(next), Block{data, capacity});
        reserved_ += capacity;
    }
    if (partial)
        std::memcpy(blocks_[next].data, blocks_[current_].data + rowStart_, partial);
    current_ = next;
    rowStart_ = 0;
    used_ = need;
    // beginRow() noted the row at its old place, so its entry must follow the move.
    if (!rows_.empty())
        rows_.setBack({current_, 0});
    return blocks_[current_].data + partial;
}

void RowBuffer::beginRow()
{
    // At the end of a full block the row moves to the next one with its first value.
    rowStart_ = used_;
    // For the first row this may be noted before any block exists; nextBlock() then sets the entry
    // again.
    rows_.pushBack({current_, used_});
}

// Nothing marks a row's end: locate() walks columns_ cells from its start, so a row must have
// exactly that many values.
void RowBuffer::endRow() {}

void RowBuffer::putNull() { *extend(1) = Null; }

void RowBuffer::putInt(int64_t v)
{
    // 300 takes 5 bytes with its tag, 3,000,000,000 takes 9.
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
        const int32_t small = int32_t(v);
        putBytes(Int32, reinterpret_cast<const char*>(&small), 4);
    } else {
        putBytes(Int, reinterpret_cast<const char*>(&v), 8);
    }
}

void RowBuffer::putFloat(double v) { putBytes(Float, reinterpret_cast<const char*>(&v), 8); }

// The head grows with the text: 100 bytes take 101, 200 take 202 and 300 take 305. A blob has the
// five-byte head at any size, as the short forms stand for text.
void RowBuffer::putSized(Tag tag, const char* data, size_t size)
{
    if (tag == Text && size < kTinyTextSize) {
        char* p = extend(1 + size);
        p[0] = char(TinyText | size);
        if (size)
            std::memcpy(p + 1, data, size);
        return;
    }
    if (tag == Text && size < 256) {
        char* p = extend(2 + size);
        p[0] = char(ShortText);
        p[1] = char(uint8_t(size));
        if (size)
            std::memcpy(p + 2, data, size);
        return;
    }
    const uint32_t n = uint32_t(size);
    char* p = extend(5 + size);
    p[0] = char(tag);
    std::memcpy(p + 1, &n, 4);
    if (size)
        std::memcpy(p + 5, data, size);
}

// Read for most values of most results and written for new records' texts: the short form without a call.
inline void RowBuffer::putUtf8(const char* utf8, size_t size)
{
    if (size < kTinyTextSize) {
        char* p = extend(1 + size);
        p[0] = char(TinyText | size);
        if (size)
            std::memcpy(p + 1, utf8, size);
        return;
    }
    putSized(Text, utf8, size);
}

void RowBuffer::putText(const char* utf8, size_t size) { putUtf8(utf8, size); }

void RowBuffer::putBlob(const char* data, size_t size) { putSized(Blob, data, size); }

// Takes room for the worst case first and hands the surplus back with unextend(), which is correct
// only while nothing else has been written after that extend().
void RowBuffer::putString(const QString& s)
{
    // Plain ASCII, the usual case, is copied unit by unit; anything else goes through the encoder.
    const size_t size = size_t(s.size());
    if (size < 256) {
        const size_t head = size < kTinyTextSize ? 1 : 2;
        char* p = extend(head + size);
        if (narrowAscii(s, p + head)) {
            if (head == 1) {
                p[0] = char(TinyText | size);
            } else {
                p[0] = char(ShortText);
                p[1] = char(uint8_t(size));
            }
            return;
        }
        // Back to the offset before the attempt, so that the encoder's version overwrites the
        // partial copy.
        unextend(head + size);
    }
    // UTF-8 straight into the arena: at most three bytes per UTF-16 unit, after room for the length of the
    // most. The text as encoded moves up to the smaller length its size may take.
    const size_t most = size_t(s.size()) * 3;
    // Example: 100 letters "é" give most 300 and room 5, but encode to 200 bytes, for which a head
    // of 2 will do. The text moves from p + 5 to p + 2, and 5 - 2 + 300 - 200 = 103 of the 305
    // bytes go back, leaving 202.
    const size_t room = most < 256 ? 2 : 5;
    char* p = extend(room + most);
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    char* end = encoder.appendToBuffer(p + room, s);
    const size_t n = size_t(end - (p + room));
    const size_t head = n < kTinyTextSize ? 1 : n < 256 ? 2 : 5;
    if (head != room)
        std::memmove(p + head, p + room, n);
    if (head == 1) {
        p[0] = char(TinyText | n);
    } else if (head == 2) {
        p[0] = char(ShortText);
        p[1] = char(uint8_t(n));
    } else {
        const uint32_t n32 = uint32_t(n);
        p[0] = char(Text);
        std::memcpy(p + 1, &n32, 4);
    }
    unextend(room - head + most - n);
}

void RowBuffer::putDateTime(int64_t julianDay, int msecOfDay)
{
    if (julianDay >= 0 && julianDay < kPackedDays && msecOfDay >= 0 && uint64_t(msecOfDay) <= kMsecMask) {
        // Readers look for the tag in the cell's first byte, which is the low byte of the word
        // only on a little-endian machine.
        const uint64_t word = uint64_t(julianDay) << kDayShift | uint64_t(msecOfDay) << 8 | PackedDateTime;
        std::memcpy(extend(8), &word, 8);
        return;
    }
    // Days before 0 or past the 29 bits take this longer form, with day and milliseconds as two
    // 32-bit numbers.
    const int32_t parts[2] = {int32_t(julianDay), int32_t(msecOfDay)};
    putBytes(DateTime, reinterpret_cast<const char*>(parts), 8);
}

void RowBuffer::putBytes(Tag tag, const char* data, size_t size)
{
    char* p = extend(1 + size);
    p[0] = char(tag);
    std::memcpy(p + 1, data, size);
}

// Sizes are added up from the row's start: an Int32, a text of three bytes and a null begin at 0,
// 5 and 9.
void RowBuffer::locate(int row) const
{
    const RowStarts::Start at = rows_[size_t(row)];
    const char* base = blocks_[at.block].data + at.offset;
    cachedBase_ = base;
    if (cachedOffsets_.size() != size_t(columns_))
        cachedOffsets_.resize(size_t(columns_));
    uint32_t* offsets = cachedOffsets_.data();
    uint32_t off = 0;
    for (int c = 0; c < columns_; ++c) {
        offsets[c] = off;
        const char* p = base + off;
        const uint8_t tag = uint8_t(p[0]);
        off += kCellSize[tag];
        if (tag == ShortText)
            off += uint8_t(p[1]);
        else if (tag == Text || tag == Blob)
            off += load<uint32_t>(p + 1);
    }
    cachedRow_ = row;
}

bool RowBuffer::isNull(int row, int col) const { return cell(row, col)[0] == Null; }

QVariant RowBuffer::value(int row, int col) const
{
    const char* p = cell(row, col);
    const uint8_t tag = uint8_t(p[0]);
    if (tag >= TinyText) // a variant made of a new string: no variant filled through the type's interface
        return QVariant(QString::fromUtf8(p + 1, qsizetype(tag - TinyText)));
    switch (tag) {
    case Int32:
        // Both integer forms widen to qlonglong, so the storage size does not show in the
        // variant's type.
        return QVariant(qlonglong(load<int32_t>(p + 1)));
    case Int:
        return QVariant(qlonglong(load<int64_t>(p + 1)));
    case Float:
        return QVariant(load<double>(p + 1));
    case ShortText:
        return QVariant(QString::fromUtf8(p + 2, qsizetype(uint8_t(p[1]))));
    case Text:
        return QVariant(QString::fromUtf8(p + 5, qsizetype(load<uint32_t>(p + 1))));
    case Blob:
        return QVariant(QByteArray(p + 5, qsizetype(load<uint32_t>(p + 1))));
    case PackedDateTime:
    case DateTime:
        return QVariant(localDateTime(p));
    default:
        return QVariant();
    }
}

QDateTime RowBuffer::localDateTime(const char* p) const
{
    int32_t day;
    int32_t msec;
    if (uint8_t(p[0]) == PackedDateTime) {
        // The word is loaded from the tag onwards, since the tag is part of it; the longer form
        // starts one byte later.
        const uint64_t word = load<uint64_t>(p);
        day = int32_t(word >> kDayShift);
        msec = int32_t((word >> 8) & kMsecMask);
    } else {
        day = load<int32_t>(p + 1);
        msec = load<int32_t>(p + 5);
    }
    // The casts through uint32_t stop a negative day from spreading its sign over the milliseconds
    // in the upper half.
    const int64_t key = int64_t(uint64_t(uint32_t(day)) | uint64_t(uint32_t(msec)) << 32); // both forms alike
    if (key != lastDateTimeKey_) {
        lastDateTime_ = QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(msec));
        lastDateTimeKey_ = key;
    }
    return lastDateTime_;
}

// The three text forms are decoded without making a variant; other values take the slower way
// through value(), where null becomes an empty string.
QString RowBuffer::text(int row, int col) const
{
    const char* p = cell(row, col);
    const uint8_t tag = uint8_t(p[0]);
    if (tag >= TinyText)
        return QString::fromUtf8(p + 1, qsizetype(tag - TinyText));
    if (tag == ShortText)
        return QString::fromUtf8(p + 2, qsizetype(uint8_t(p[1])));
    if (tag == Text)
        return QString::fromUtf8(p + 5, qsizetype(load<uint32_t>(p + 1)));
    return value(row, col).toString();
}

// Stored integers are read directly. Other values are converted by QVariant, which gives 0 for
// null.
int64_t RowBuffer::integer(int row, int col) const
{
    const char* p = cell(row, col);
    if (p[0] == Int32)
        return load<int32_t>(p + 1);
    if (p[0] == Int)
        return load<int64_t>(p + 1);
    return value(row, col).toLongLong();
}

std::vector<Value> RowBuffer::rowValues(int row) const
{
    std::vector<Value> out;
    out.reserve(size_t(columns_));
    for (int c = 0; c < columns_; ++c)
        out.emplace_back(value(row, c));
    return out;
}

// The values must match columns_ in number and order. If the block is full, the row moves like one
// read from a driver.
void RowBuffer::append(const std::vector<Value>& values)
{
    beginRow();
    for (const Value& v : values) {
        switch (v.kind()) {
        case ValueKind::Null:
            putNull();
            break;
        case ValueKind::Int:
            putInt(v.integer());
            break;
        case ValueKind::Float:
            putFloat(v.number());
            break;
        case ValueKind::Bytes: {
            const QByteArray& b = v.bytes();
            putBlob(b.constData(), size_t(b.size()));
            break;
        }
        case ValueKind::DateTime: {
            // Every engine stores an invalid date-time as null: so does the result that shows it.
            const QDateTime& dt = v.dateTime();
            // Only the date and the clock reading are stored, not the zone; localDateTime() builds
            // a local time from them.
            if (dt.isValid())
                putDateTime(dt.date().toJulianDay(), dt.time().msecsSinceStartOfDay());
            else
                putNull();
            break;
        }
        case ValueKind::Date: {
            const QDate d = v.variant().toDate();
            if (d.isValid())
                putDateTime(d.toJulianDay(), 0);
            else
                putNull();
            break;
        }
        case ValueKind::Text: { // the UTF-8 the statement bound, or made once for a text set again
            const QByteArray& utf8 = v.utf8();
            putUtf8(utf8.constData(), size_t(utf8.size()));
            break;
        }
        case ValueKind::Time:
        case ValueKind::Other:
            putString(v.variant().toString());
            break;
        }
    }
    endRow();
}

// The new values go to the end of the arena and the row's entry is pointed at them. The old bytes
// stay unused until their block is freed or refilled, so repeated edits make the arena grow.
void RowBuffer::replaceRow(int row, const std::vector<Value>& values)
{
    append(values);
    rows_.replaceWithBack(size_t(row));
    cachedRow_ = -1;
}

void RowBuffer::insertRow(int row, const std::vector<Value>& values)
{
    append(values);
    rows_.moveBackTo(size_t(row));
    // Later rows move up by one number, so the cached number may now mean another row.
    cachedRow_ = -1;
}

// Drops only the row's entry; its bytes remain in the arena and still count in memoryUsed().
void RowBuffer::removeRow(int row)
{
    rows_.remove(size_t(row));
    cachedRow_ = -1;
}

// Counts whole blocks, including their unfilled ends and those kept by clear(true), plus the row
// index.
size_t RowBuffer::memoryUsed() const
{
    size_t total = rows_.memoryUsed();
    for (const Block& b : blocks_)
        total += b.capacity;
    return total;
}

} // namespace db
