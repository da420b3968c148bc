#pragma once
// The compact store of an opened result: every row is one run of tagged values in a shared arena, so a
// result costs little more memory than its data. Rows can be replaced, inserted and removed for live edits.
#include "db/Driver.h"

#include <QVariant>
#include <deque>
#include <vector>

namespace db {

class RowBuffer final : public RowSink {
public:
    void clear();
    void setColumnCount(int n) { columns_ = n; }
    int columnCount() const { return columns_; }
    int rowCount() const { return int(rows_.size()); }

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
    std::vector<QVariant> rowValues(int row) const;

    // Live edits: the new values of a row, in column order.
    void replaceRow(int row, const std::vector<QVariant>& values);
    void insertRow(int row, const std::vector<QVariant>& values);
    void removeRow(int row);

    size_t memoryUsed() const;

private:
    enum Tag : char { Null, Int, Float, Text, Blob, DateTime };
    const char* cell(int row, int col) const;
    void append(const std::vector<QVariant>& values);
    void putString(const QString& s);
    void putBytes(Tag tag, const char* data, size_t size);

    int columns_ = 0;
    std::vector<char> arena_;
    std::deque<uint64_t> rows_; // offset of each row in the arena; a deque keeps inserts at the front cheap
    // Column offsets of the row looked at last, so that reading its fields in turn does not rescan it.
    mutable int cachedRow_ = -1;
    mutable std::vector<uint32_t> cachedOffsets_;
};

} // namespace db
