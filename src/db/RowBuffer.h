#pragma once
// The compact store of an opened result: every row is one run of tagged values in a shared arena, so a
// result costs little more memory than its data. Rows can be replaced, inserted and removed for live edits.
// The arena is a list of blocks that are filled in turn and never moved, so that reading a result copies
// nothing twice and needs no more memory than the result itself; a result read again can keep them.
#include "db/Driver.h"
#include "db/RowStarts.h"
#include "db/Value.h"

#include <QVariant>
#include <array>
#include <vector>

namespace db {

class RowBuffer final : public RowSink {
public:
    RowBuffer() = default;
    ~RowBuffer() override;
    RowBuffer(const RowBuffer&) = delete;
    RowBuffer& operator=(const RowBuffer&) = delete;

    // Empties the buffer. With keepMemory the arena's blocks stay allocated for the next result of about
    // the same size (a prepared statement opened again); otherwise they are given back.
    void clear(bool keepMemory = false);
    // Gives back the blocks the rows do not use (after a whole result was read).
    void fit();
    void setColumnCount(int n) { columns_ = n; }
    int columnCount() const { return columns_; }
    int rowCount() const { return int(rows_.size()); }
    bool empty() const { return rows_.empty(); }

    // RowSink: appends one row.
    void beginRow() override;
    void putNull() override;
    void putInt(int64_t v) override;
    void putFloat(double v) override;
    void putText(const char* utf8, size_t size) override;
    void putBlob(const char* data, size_t size) override;
    void putDateTime(int64_t julianDay, int msecOfDay) override;
    void endRow() override;

    bool isNull(int row, int col) const;
    QVariant value(int row, int col) const; // Integer -> qlonglong, Float -> double, Text -> QString, ...
    QString text(int row, int col) const;
    int64_t integer(int row, int col) const;
    std::vector<Value> rowValues(int row) const;

    // Live edits: the new values of a row, in column order.
    void replaceRow(int row, const std::vector<Value>& values);
    void insertRow(int row, const std::vector<Value>& values);
    void removeRow(int row);

    size_t memoryUsed() const;

    // The most memory the rows of one result may take, for every buffer of the process. A result that needs
    // more fails as one too large for memory does (std::bad_alloc), so that its handling can be met without
    // filling the machine's memory. Unlimited unless set; 0 sets it back to unlimited.
    static void SetMemoryLimit(size_t bytes);

private:
    // Small integers, short texts and the date-times of the usual calendar take the short forms. A text
    // under 128 bytes is one tag byte, TinyText plus its length, before its bytes; a date-time of a day
    // from 0 to 2^29 - 1 (the years from 4713 BC to about 1.4 million) is the tag, its milliseconds and
    // its day in one 64-bit word.
    enum Tag : uint8_t { Null, Int, Float, Text, Blob, DateTime, Int32, ShortText, PackedDateTime, TinyText = 0x80 };
    // A cell's size from its tag: the whole of a fixed one, the tag and the length of a text or blob with
    // a length of its own, which follows.
    static const std::array<uint8_t, 256> kCellSize;
    struct Block {
        char* data;
        size_t capacity;
    };
    const char* cell(int row, int col) const
    {
        if (cachedRow_ != row)
            locate(row);
        return cachedBase_ + cachedOffsets_[size_t(col)];
    }
    void locate(int row) const; // makes the row the one whose column offsets are kept
    void append(const std::vector<Value>& values);
    void putString(const QString& s);
    void putSized(Tag tag, const char* data, size_t size);
    void putUtf8(const char* utf8, size_t size); // a text, in the short form where it fits
    void putBytes(Tag tag, const char* data, size_t size);
    // n more bytes at the end of the row being written. The row moves to a new block as a whole when the
    // current one is full, so the pointer is valid until the next call.
    char* extend(size_t n) // called for every value written: the usual case inline
    {
        if (current_ < blocks_.size() && used_ + n <= blocks_[current_].capacity) {
            char* p = blocks_[current_].data + used_;
            used_ += n;
            return p;
        }
        return nextBlock(n);
    }
    char* nextBlock(size_t n);
    void unextend(size_t n) { used_ -= n; }
    void freeBlocks(size_t from);

    int columns_ = 0;
    std::vector<Block> blocks_;
    size_t reserved_ = 0; // the capacities of the blocks together
    size_t current_ = 0;  // the block being written
    size_t used_ = 0;     // bytes used in it
    size_t rowStart_ = 0; // where the row being written begins in it
    RowStarts rows_;      // where each row begins
    // Column offsets of the row looked at last, so that reading its fields in turn does not rescan it.
    mutable int cachedRow_ = -1;
    mutable const char* cachedBase_ = nullptr; // blocks never move, so this stays valid with the row
    mutable std::vector<uint32_t> cachedOffsets_;
    // The date-time read last. Making one in the local zone asks the C library for the zone's offset, which
    // costs more than the rest of a record; records often share one (rows added within the same millisecond,
    // a whole table updated at once), and a copy of a date-time costs nothing.
    QDateTime localDateTime(const char* cell) const;
    mutable int64_t lastDateTimeKey_ = -1;
    mutable QDateTime lastDateTime_;
};

} // namespace db
