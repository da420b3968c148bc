#include "db/RowBuffer.h"

#include <QDateTime>
#include <QStringEncoder>
#include <cstring>

namespace db {

namespace {

template <typename T> T load(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

size_t payloadSize(const char* p)
{
    switch (p[0]) {
    case 1: case 2: case 5: return 8;
    case 3: case 4: return 4 + load<uint32_t>(p + 1);
    default: return 0;
    }
}

} // namespace

void RowBuffer::clear()
{
    arena_.clear();
    arena_.shrink_to_fit();
    rows_.clear();
    cachedRow_ = -1;
}

void RowBuffer::beginRow() { rows_.push_back(arena_.size()); }
void RowBuffer::endRow() {}

void RowBuffer::putNull() { arena_.push_back(Null); }

void RowBuffer::putInt(int64_t v) { putBytes(Int, reinterpret_cast<const char*>(&v), 8); }

void RowBuffer::putFloat(double v) { putBytes(Float, reinterpret_cast<const char*>(&v), 8); }

void RowBuffer::putText(const char* utf8, size_t size)
{
    const uint32_t n = uint32_t(size);
    const size_t at = arena_.size();
    arena_.resize(at + 5 + size);
    char* p = arena_.data() + at;
    p[0] = Text;
    std::memcpy(p + 1, &n, 4);
    if (size)
        std::memcpy(p + 5, utf8, size);
}

void RowBuffer::putString(const QString& s)
{
    // UTF-8 straight into the arena: at most three bytes per UTF-16 unit.
    const size_t at = arena_.size();
    arena_.resize(at + 5 + size_t(s.size()) * 3);
    char* begin = arena_.data() + at + 5;
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    char* end = encoder.appendToBuffer(begin, s);
    const uint32_t n = uint32_t(end - begin);
    arena_[at] = Text;
    std::memcpy(arena_.data() + at + 1, &n, 4);
    arena_.resize(at + 5 + n);
}

void RowBuffer::putBlob(const char* data, size_t size)
{
    putText(data, size);
    arena_[arena_.size() - size - 5] = Blob;
}

void RowBuffer::putDateTime(int64_t julianDay, int msecOfDay)
{
    const int32_t parts[2] = {int32_t(julianDay), int32_t(msecOfDay)};
    putBytes(DateTime, reinterpret_cast<const char*>(parts), 8);
}

void RowBuffer::putBytes(Tag tag, const char* data, size_t size)
{
    const size_t at = arena_.size();
    arena_.resize(at + 1 + size);
    arena_[at] = tag;
    std::memcpy(arena_.data() + at + 1, data, size);
}

const char* RowBuffer::cell(int row, int col) const
{
    const char* base = arena_.data() + rows_[size_t(row)];
    if (cachedRow_ != row) {
        cachedOffsets_.resize(size_t(columns_));
        uint32_t off = 0;
        for (int c = 0; c < columns_; ++c) {
            cachedOffsets_[size_t(c)] = off;
            off += uint32_t(1 + payloadSize(base + off));
        }
        cachedRow_ = row;
    }
    return base + cachedOffsets_[size_t(col)];
}

bool RowBuffer::isNull(int row, int col) const { return cell(row, col)[0] == Null; }

QVariant RowBuffer::value(int row, int col) const
{
    const char* p = cell(row, col);
    switch (p[0]) {
    case Int: return QVariant(qlonglong(load<int64_t>(p + 1)));
    case Float: return QVariant(load<double>(p + 1));
    case Text: return QVariant(QString::fromUtf8(p + 5, qsizetype(load<uint32_t>(p + 1))));
    case Blob: return QVariant(QByteArray(p + 5, qsizetype(load<uint32_t>(p + 1))));
    case DateTime:
        return QVariant(QDateTime(QDate::fromJulianDay(load<int32_t>(p + 1)),
                                  QTime::fromMSecsSinceStartOfDay(load<int32_t>(p + 5))));
    default: return QVariant();
    }
}

QString RowBuffer::text(int row, int col) const
{
    const char* p = cell(row, col);
    if (p[0] == Text)
        return QString::fromUtf8(p + 5, qsizetype(load<uint32_t>(p + 1)));
    return value(row, col).toString();
}

int64_t RowBuffer::integer(int row, int col) const
{
    const char* p = cell(row, col);
    if (p[0] == Int)
        return load<int64_t>(p + 1);
    return value(row, col).toLongLong();
}

std::vector<QVariant> RowBuffer::rowValues(int row) const
{
    std::vector<QVariant> out;
    out.reserve(size_t(columns_));
    for (int c = 0; c < columns_; ++c)
        out.push_back(value(row, c));
    return out;
}

void RowBuffer::append(const std::vector<QVariant>& values)
{
    beginRow();
    for (const QVariant& v : values) {
        if (v.isNull()) {
            putNull();
            continue;
        }
        switch (v.typeId()) {
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
        case QMetaType::Bool: putInt(v.toLongLong()); break;
        case QMetaType::Double: case QMetaType::Float: putFloat(v.toDouble()); break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            putBlob(b.constData(), size_t(b.size()));
            break;
        }
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            putDateTime(dt.date().toJulianDay(), dt.time().msecsSinceStartOfDay());
            break;
        }
        case QMetaType::QDate: putDateTime(v.toDate().toJulianDay(), 0); break;
        default: putString(v.typeId() == QMetaType::QString ? *static_cast<const QString*>(v.constData())
                                                             : v.toString());
        }
    }
    endRow();
}

void RowBuffer::replaceRow(int row, const std::vector<QVariant>& values)
{
    append(values);
    rows_[size_t(row)] = rows_.back();
    rows_.pop_back();
    cachedRow_ = -1;
}

void RowBuffer::insertRow(int row, const std::vector<QVariant>& values)
{
    append(values);
    const uint64_t off = rows_.back();
    rows_.pop_back();
    rows_.insert(rows_.begin() + row, off);
    cachedRow_ = -1;
}

void RowBuffer::removeRow(int row)
{
    rows_.erase(rows_.begin() + row);
    cachedRow_ = -1;
}

size_t RowBuffer::memoryUsed() const { return arena_.capacity() + rows_.size() * sizeof(uint64_t); }

} // namespace db
