/*
 * Describes the columns of a Firebird result and turns each fetched row into calls on a RowSink.
 * describe fixes a kind, an offset and a null indicator for each column, and deliver picks the
 * matching read and put call by that kind. Before each deliver the engine has to have filled
 * data() in the layout of meta(). Blob columns hold just an id in the message; their content comes
 * through the BlobReader into blob_, which all blob columns share.
 */
#include "db/firebird/FirebirdOutput.h"

#include "db/DatabaseError.h"
#include "db/firebird/FirebirdApi.h"
#include "db/firebird/FirebirdText.h"

#include <QDate>
#include <cmath>

using namespace Firebird;

namespace db::fb {

namespace {

// TIME values come as date-times of 30 December 1899, the day zero of date-time arithmetic.
const int64_t kTimeOnlyDay = QDate(1899, 12, 30).toJulianDay();

// Firebird gives the scale as minus the number of decimals: 12345 with scale -2 is 12345.0 / 100 =
// 123.45. Scales below -18 lie past the table and go through pow.
double scaleDown(int64_t v, int scale)
{
    // One division by an exact power of ten rounds once.
    static const double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                    1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    if (scale >= 0)
        return double(v);
    return -scale <= 18 ? double(v) / powers[-scale] : double(v) / std::pow(10.0, -scale);
}

} // namespace

void OutputMessage::describe(CheckStatusWrapper& st, Ref<IMessageMetadata> described)
{
    meta_ = std::move(described);
    IMessageMetadata* meta = meta_.get();
    const unsigned count = meta->getCount(&st);
    // The engine writes rows here by the offsets read below, so buffer and offsets have to come
    // from the same metadata.
    buffer_.assign((meta->getMessageLength(&st) + 7) / 8, 0);
    outs_.resize(count);
    columns_.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        Out& o = outs_[i];
        Column& c = columns_[i];
        o.type = meta->getType(&st, i) & ~1u;
        o.offset = meta->getOffset(&st, i);
        o.nullOffset = meta->getNullOffset(&st, i);
        o.length = meta->getLength(&st, i);
        o.scale = meta->getScale(&st, i);
        // Character columns in the OCTETS set hold raw bytes and are passed on as blobs, not as
        // text.
        const bool bytes = meta->getCharSet(&st, i) == kOctets;
        switch (o.type) {
        case SQL_VARYING:
            o.kind = bytes ? OutKind::VaryingBytes : OutKind::Varying;
            break;
        case SQL_TEXT:
            o.kind = bytes ? OutKind::CharBytes : OutKind::Char;
            break;
        case SQL_SHORT:
            // Scaled stands for three integer widths, so deliver takes the width from o.type.
            o.kind = o.scale ? OutKind::Scaled : OutKind::Short;
            break;
        case SQL_LONG:
            o.kind = o.scale ? OutKind::Scaled : OutKind::Long;
            break;
        case SQL_INT64:
            o.kind = o.scale ? OutKind::Scaled : OutKind::Int64;
            break;
        case SQL_FLOAT:
            o.kind = OutKind::Float;
            break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            o.kind = OutKind::Double;
            break;
        case SQL_TIMESTAMP:
            o.kind = OutKind::Timestamp;
            break;
        case SQL_TYPE_DATE:
            o.kind = OutKind::Date;
            break;
        case SQL_TYPE_TIME:
            o.kind = OutKind::Time;
            break;
        case SQL_BOOLEAN:
            o.kind = OutKind::Boolean;
            break;
        case SQL_BLOB:
            o.kind = meta->getSubType(&st, i) == 1 ? OutKind::TextBlob : OutKind::Blob;
            break;
        default:
            o.kind = OutKind::Other;
        }
        switch (o.kind) {
        case OutKind::Varying:
        case OutKind::Char:
        case OutKind::TextBlob:
            c.type = FieldType::Text;
            break;
        case OutKind::Short:
        case OutKind::Long:
        case OutKind::Int64:
        case OutKind::Boolean:
            c.type = FieldType::Integer;
            break;
        case OutKind::Scaled:
        case OutKind::Float:
        case OutKind::Double:
            c.type = FieldType::Float;
            break;
        case OutKind::Timestamp:
        case OutKind::Date:
        case OutKind::Time:
            c.type = FieldType::DateTime;
            c.dateOnly = o.kind == OutKind::Date;
            break;
        case OutKind::VaryingBytes:
        case OutKind::CharBytes:
        case OutKind::Blob:
            c.type = FieldType::Blob;
            break;
        case OutKind::Other:
            c.type = FieldType::Unknown;
        }
        c.name = QString::fromUtf8(meta->getAlias(&st, i));
        c.baseTable = QString::fromUtf8(meta->getRelation(&st, i));
        // A column without a relation, such as a computed one, keeps both origin names empty.
        c.baseColumn = c.baseTable.isEmpty() ? QString() : QString::fromUtf8(meta->getField(&st, i));
    }
    if (failed(st))
        raise(&st);
    // With no metadata left, execute passes the engine no output buffer and expects no row.
    if (count == 0)
        meta_.reset();
}

// Each column gives exactly one put call, in column order and NULLs included, so positions match
// columns(). Text and bytes are passed as pointers into buffer_ or blob_, which the next row or
// blob overwrites.
void OutputMessage::deliver(RowSink& sink, BlobReader& blobs)
{
    const unsigned char* buf = data();
    sink.beginRow();
    for (const Out& o : outs_) {
        if (load<int16_t>(buf + o.nullOffset) != 0) {
            sink.putNull();
            continue;
        }
        const unsigned char* p = buf + o.offset;
        switch (o.kind) {
        case OutKind::Varying:
            sink.putText(reinterpret_cast<const char*>(p + 2), load<uint16_t>(p));
            break;
        case OutKind::VaryingBytes:
            sink.putBlob(reinterpret_cast<const char*>(p + 2), load<uint16_t>(p));
            break;
        case OutKind::Char: {
            // CHAR values arrive padded with blanks to the full length: "AB" in 5 bytes gives n =
            // 2, and an all-blank value becomes empty text. Blanks stored on purpose at the end
            // are cut as well.
            size_t n = o.length;
            while (n > 0 && p[n - 1] == ' ')
                --n;
            sink.putText(reinterpret_cast<const char*>(p), n);
            break;
        }
        case OutKind::CharBytes:
            // Not trimmed: a last byte equal to a blank may be data.
            sink.putBlob(reinterpret_cast<const char*>(p), o.length);
            break;
        case OutKind::Short:
            sink.putInt(load<int16_t>(p));
            break;
        case OutKind::Long:
            sink.putInt(load<int32_t>(p));
            break;
        case OutKind::Int64:
            sink.putInt(load<int64_t>(p));
            break;
        case OutKind::Scaled: {
            const int64_t v = o.type == SQL_SHORT  ? load<int16_t>(p)
                              : o.type == SQL_LONG ? load<int32_t>(p)
                                                   : load<int64_t>(p);
            sink.putFloat(scaleDown(v, o.scale));
            break;
        }
        case OutKind::Float:
            sink.putFloat(double(load<float>(p)));
            break;
        case OutKind::Double:
            sink.putFloat(load<double>(p));
            break;
        case OutKind::Timestamp: {
            const ISC_TIMESTAMP ts = load<ISC_TIMESTAMP>(p);
            // Engine times count ten-thousandths of a second, so 12:00:00.5 is 432005000 and
            // becomes 43200500 ms; finer digits are cut off. kDateBase moves the engine's day
            // number to Julian days.
            sink.putDateTime(int64_t(ts.timestamp_date) + kDateBase, int(ts.timestamp_time / 10));
            break;
        }
        case OutKind::Date:
            sink.putDateTime(int64_t(load<ISC_DATE>(p)) + kDateBase, 0);
            break;
        case OutKind::Time:
            sink.putDateTime(kTimeOnlyDay, int(load<ISC_TIME>(p) / 10));
            break;
        case OutKind::Boolean:
            sink.putInt(*p ? 1 : 0);
            break;
        case OutKind::TextBlob:
            // The text has to be handed over at once, since the next blob column reuses blob_.
            blobs.readBlob(load<ISC_QUAD>(p), blob_);
            sink.putText(blob_.data(), blob_.size());
            break;
        case OutKind::Blob:
            blobs.readBlob(load<ISC_QUAD>(p), blob_);
            sink.putBlob(blob_.data(), blob_.size());
            break;
        case OutKind::Other:
            sink.putNull();
            break;
        }
    }
    sink.endRow();
}

// Since out grows piece by piece, it can hold part of the blob after a failure.
void readBlob(CheckStatusWrapper& st, IAttachment* att, ITransaction* tx, ISC_QUAD id, std::string& out)
{
    out.clear();
    Handle<IBlob> blob(att->openBlob(&st, tx, &id, 0, nullptr));
    if (failed(st)) {
        blob.release(); // nothing was opened
        raise(&st);
    }
    char chunk[16384];
    for (;;) {
        unsigned got = 0;
        const int rc = blob->getSegment(&st, sizeof chunk, chunk, &got);
        // RESULT_SEGMENT means that the segment is longer than chunk and goes on with the next
        // call: one of 40000 bytes comes as 16384, 16384 and 7232.
        if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT) {
            out.append(chunk, got);
            continue;
        }
        if (rc != IStatus::RESULT_NO_DATA)
            raise(&st);
        break;
    }
    // A successful close frees the blob object, so the handle lets go of it only then; after a
    // failed close it still holds it.
    blob->close(&st);
    if (failed(st))
        raise(&st);
    blob.release(); // closed, and let go with it
}

} // namespace db::fb
