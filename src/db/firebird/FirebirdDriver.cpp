#include "db/firebird/FirebirdDriver.h"

#include "db/DatabaseError.h"
#include "db/Values.h"
#include "db/firebird/FirebirdApi.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace Firebird;

namespace db {

namespace {

constexpr unsigned kUtf8 = 4;    // character set ids of the engine
constexpr unsigned kOctets = 1;
constexpr unsigned kMaxVarying = 32765;
constexpr unsigned kLockTimeoutSeconds = 10;
// TIME values come as date-times of 30 December 1899, the day zero of date-time arithmetic.
const int64_t kTimeOnlyDay = QDate(1899, 12, 30).toJulianDay();

// Writes text as UTF-8 into out while it fits in capacity; returns the bytes the whole text needs.
size_t encodeUtf8(const QString& s, char* out, size_t capacity)
{
    if (size_t(s.size()) <= capacity && narrowAscii(s, out))
        return size_t(s.size());
    const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
    const char16_t* end = p + s.size();
    size_t n = 0;
    auto put = [&](unsigned char c) {
        if (n < capacity)
            out[n] = char(c);
        ++n;
    };
    while (p < end) {
        char32_t c = *p++;
        if (c < 0x80) {
            put(static_cast<unsigned char>(c));
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD; // a lone surrogate
        if (c < 0x800) {
            put(static_cast<unsigned char>(0xC0 | (c >> 6)));
        } else if (c < 0x10000) {
            put(static_cast<unsigned char>(0xE0 | (c >> 12)));
            put(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
        } else {
            put(static_cast<unsigned char>(0xF0 | (c >> 18)));
            put(static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F)));
            put(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)));
        }
        put(static_cast<unsigned char>(0x80 | (c & 0x3F)));
    }
    return n;
}

template <typename T> T load(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T> void store(unsigned char* p, T v) { std::memcpy(p, &v, sizeof v); }

double scaleDown(int64_t v, int scale)
{
    // One division by an exact power of ten rounds once.
    static const double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
                                    1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    if (scale >= 0)
        return double(v);
    return -scale <= 18 ? double(v) / powers[-scale] : double(v) / std::pow(10.0, -scale);
}

// Collects the text values of one column (catalogue look-ups).
class TextSink final : public RowSink {
public:
    QStringList values;
    void beginRow() override {}
    void putNull() override { values << QString(); }
    void putInt(int64_t v) override { values << QString::number(v); }
    void putFloat(double v) override { values << QString::number(v); }
    void putText(const char* s, size_t n) override { values << QString::fromUtf8(s, qsizetype(n)).trimmed(); }
    void putBlob(const char* s, size_t n) override { putText(s, n); }
    void putDateTime(int64_t, int) override { values << QString(); }
    void endRow() override {}
};

} // namespace

// ---- statement ----

class FirebirdStatement final : public Statement {
public:
    FirebirdStatement(FirebirdConnection& conn, IStatement* stmt, const ParsedSql& sql);
    ~FirebirdStatement() override;

    int paramCount() const override { return int(values_.size()); }
    void bind(int param, const QVariant& value) override;
    void execute() override;
    const std::vector<Column>& columns() const override { return columns_; }
    bool fetch(RowSink& sink) override;
    int64_t rowsAffected() const override;
    void reset() override { finish(true); }

    // The attachment goes: everything of the engine is released, the statement becomes unusable.
    void orphan();
    void unregister();
    ITransaction* cursorTransaction() const { return cursorTx_; }
    // Ends the current execution; commits a transaction of its own when asked (never raises).
    void finish(bool commit);

private:
    // How a value is carried in the input message.
    enum class SlotType { Int64, Double, Timestamp, Text, Boolean };
    struct Slot {
        SlotType type = SlotType::Text;
        unsigned capacity = 0; // text: bytes
        unsigned charSet = kUtf8;
        unsigned offset = 0;
        unsigned nullOffset = 0;
    };
    enum class Kind { Null, Int, Double, DateTime, Text, Bytes };
    enum class OutKind {
        Varying, VaryingBytes, Char, CharBytes, Short, Long, Int64, Scaled, Float, Double, Timestamp, Date, Time,
        Boolean, TextBlob, Blob, Other
    };
    struct Out {
        OutKind kind = OutKind::Other;
        unsigned type = 0;
        unsigned offset = 0;
        unsigned nullOffset = 0;
        unsigned length = 0;
        int scale = 0;
    };

    CheckStatusWrapper& status() { return *conn().status_; }
    FirebirdConnection& conn()
    {
        if (!conn_)
            throw EDatabaseError(QStringLiteral("The database connection is closed."));
        return *conn_;
    }
    unsigned char* in() { return reinterpret_cast<unsigned char*>(inBuf_.data()); }
    unsigned char* out() { return reinterpret_cast<unsigned char*>(outBuf_.data()); }

    void describe(const ParsedSql& sql);
    static Kind kindOf(const QVariant& v);
    // Puts the value into the slot; false when the slot cannot carry it as laid out.
    bool write(Slot& slot, const QVariant& v, Kind kind);
    void layOutInput();
    void describeOutput(IMessageMetadata* meta);
    void deliver(RowSink& sink);
    void readBlob(const unsigned char* id, RowSink& sink, bool text);

    FirebirdConnection* conn_;
    IStatement* stmt_;
    unsigned type_ = 0;
    bool hasCursor_ = false;

    std::vector<Slot> slots_;               // one per "?" of the text
    std::vector<std::vector<int>> places_;  // per parameter: its slots
    std::vector<QVariant> values_;          // per parameter: the value last bound
    IMessageMetadata* inMeta_ = nullptr;
    std::vector<uint64_t> inBuf_;

    IMessageMetadata* outMeta_ = nullptr;
    std::vector<uint64_t> outBuf_;
    std::vector<Out> outs_;
    std::vector<Column> columns_;
    std::string blob_;

    IResultSet* cursor_ = nullptr;
    ITransaction* cursorTx_ = nullptr; // the transaction the cursor or pending row runs in
    ITransaction* ownTx_ = nullptr;    // set when that transaction is the statement's own
    bool pendingRow_ = false;          // a statement without cursor returned one row
    // The count of a statement run in the caller's transaction is asked of the engine only when someone
    // wants it (a live result's inserts never do): until the statement runs again it stays available.
    mutable int64_t affected_ = 0;
    mutable bool affectedPending_ = false;
};

FirebirdStatement::FirebirdStatement(FirebirdConnection& conn, IStatement* stmt, const ParsedSql& sql)
    : conn_(&conn), stmt_(stmt)
{
    conn.statements_.push_back(this);
    try {
        describe(sql);
    } catch (...) {
        unregister();
        orphan();
        throw;
    }
}

void FirebirdStatement::unregister()
{
    if (conn_) {
        std::vector<FirebirdStatement*>& list = conn_->statements_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void FirebirdStatement::describe(const ParsedSql& sql)
{
    CheckStatusWrapper& st = status();
    // Every question put to the engine costs about as much as a small statement, and a script runs each
    // line once: plain DML and DDL skip the questions whose answers they cannot need.
    type_ = stmt_->getType(&st);
    if (fb::failed(st))
        fb::raise(&st);
    bool mayReturnRows = true;
    switch (type_) {
    case isc_info_sql_stmt_insert: case isc_info_sql_stmt_update: case isc_info_sql_stmt_delete:
    case isc_info_sql_stmt_ddl: case isc_info_sql_stmt_start_trans: case isc_info_sql_stmt_commit:
    case isc_info_sql_stmt_rollback: case isc_info_sql_stmt_savepoint: case isc_info_sql_stmt_set_generator:
        mayReturnRows = false; // a RETURNING clause makes a statement of the procedure type
        break;
    default: hasCursor_ = (stmt_->getFlags(&st) & IStatement::FLAG_HAS_CURSOR) != 0;
    }
    places_.resize(size_t(sql.names.size()));
    values_.resize(size_t(sql.names.size()));
    if (sql.occurrences.empty() && !sql.text.contains(u'?')) { // no input message at all
        if (mayReturnRows) {
            IMessageMetadata* meta = stmt_->getOutputMetadata(&st);
            if (fb::failed(st))
                fb::raise(&st);
            describeOutput(meta);
        }
        return;
    }
    IMessageMetadata* described = stmt_->getInputMetadata(&st);
    if (fb::failed(st))
        fb::raise(&st);

    // Every "?" starts in the form the engine describes for it; a value of another kind changes it.
    const unsigned count = described->getCount(&st);
    slots_.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        Slot& s = slots_[i];
        const unsigned t = described->getType(&st, i) & ~1u;
        switch (t) {
        case SQL_SHORT: case SQL_LONG: case SQL_INT64:
            s.type = described->getScale(&st, i) == 0 ? SlotType::Int64 : SlotType::Double;
            break;
        case SQL_FLOAT: case SQL_DOUBLE: case SQL_D_FLOAT: s.type = SlotType::Double; break;
        case SQL_TIMESTAMP: case SQL_TYPE_DATE: case SQL_TYPE_TIME: s.type = SlotType::Timestamp; break;
        case SQL_BOOLEAN: s.type = SlotType::Boolean; break;
        case SQL_TEXT: case SQL_VARYING:
            s.capacity = std::max(described->getLength(&st, i), 1u);
            s.charSet = described->getCharSet(&st, i);
            break;
        default: // blobs and untyped places take text
            s.capacity = 256;
            s.charSet = t == SQL_BLOB && described->getSubType(&st, i) != 1 ? kOctets : kUtf8;
        }
    }
    described->release();
    for (size_t i = 0; i < sql.occurrences.size() && i < slots_.size(); ++i) {
        const size_t param = size_t(sql.occurrences[i].param);
        if (param < places_.size())
            places_[param].push_back(int(i));
    }
    layOutInput();
    if (!mayReturnRows)
        return;
    IMessageMetadata* meta = stmt_->getOutputMetadata(&st);
    if (fb::failed(st))
        fb::raise(&st);
    describeOutput(meta);
}

FirebirdStatement::~FirebirdStatement()
{
    unregister();
    orphan();
}

void FirebirdStatement::orphan()
{
    if (!conn_)
        return;
    finish(true);
    CheckStatusWrapper& st = status();
    if (inMeta_)
        inMeta_->release();
    if (outMeta_)
        outMeta_->release();
    inMeta_ = outMeta_ = nullptr;
    if (stmt_) {
        stmt_->free(&st);
        if (fb::failed(st))
            stmt_->release();
        stmt_ = nullptr;
    }
    conn_ = nullptr;
}

void FirebirdStatement::describeOutput(IMessageMetadata* meta)
{
    CheckStatusWrapper& st = status();
    outMeta_ = meta;
    const unsigned count = meta->getCount(&st);
    outBuf_.assign((meta->getMessageLength(&st) + 7) / 8, 0);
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
        const bool bytes = meta->getCharSet(&st, i) == kOctets;
        switch (o.type) {
        case SQL_VARYING: o.kind = bytes ? OutKind::VaryingBytes : OutKind::Varying; break;
        case SQL_TEXT: o.kind = bytes ? OutKind::CharBytes : OutKind::Char; break;
        case SQL_SHORT: o.kind = o.scale ? OutKind::Scaled : OutKind::Short; break;
        case SQL_LONG: o.kind = o.scale ? OutKind::Scaled : OutKind::Long; break;
        case SQL_INT64: o.kind = o.scale ? OutKind::Scaled : OutKind::Int64; break;
        case SQL_FLOAT: o.kind = OutKind::Float; break;
        case SQL_DOUBLE: case SQL_D_FLOAT: o.kind = OutKind::Double; break;
        case SQL_TIMESTAMP: o.kind = OutKind::Timestamp; break;
        case SQL_TYPE_DATE: o.kind = OutKind::Date; break;
        case SQL_TYPE_TIME: o.kind = OutKind::Time; break;
        case SQL_BOOLEAN: o.kind = OutKind::Boolean; break;
        case SQL_BLOB: o.kind = meta->getSubType(&st, i) == 1 ? OutKind::TextBlob : OutKind::Blob; break;
        default: o.kind = OutKind::Other;
        }
        switch (o.kind) {
        case OutKind::Varying: case OutKind::Char: case OutKind::TextBlob: c.type = FieldType::Text; break;
        case OutKind::Short: case OutKind::Long: case OutKind::Int64: case OutKind::Boolean:
            c.type = FieldType::Integer;
            break;
        case OutKind::Scaled: case OutKind::Float: case OutKind::Double: c.type = FieldType::Float; break;
        case OutKind::Timestamp: case OutKind::Date: case OutKind::Time: c.type = FieldType::DateTime; break;
        case OutKind::VaryingBytes: case OutKind::CharBytes: case OutKind::Blob: c.type = FieldType::Blob; break;
        case OutKind::Other: c.type = FieldType::Unknown;
        }
        c.name = QString::fromUtf8(meta->getAlias(&st, i));
        c.baseTable = QString::fromUtf8(meta->getRelation(&st, i));
        c.baseColumn = c.baseTable.isEmpty() ? QString() : QString::fromUtf8(meta->getField(&st, i));
    }
    if (fb::failed(st))
        fb::raise(&st);
    if (count == 0) {
        outMeta_->release();
        outMeta_ = nullptr;
    }
}

// ---- binding ----

FirebirdStatement::Kind FirebirdStatement::kindOf(const QVariant& v)
{
    if (db::isNullValue(v))
        return Kind::Null;
    switch (db::valueType(v)) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::Bool:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        return Kind::Int;
    case QMetaType::ULongLong:
        return v.toULongLong() > uint64_t(INT64_MAX) ? Kind::Double : Kind::Int;
    case QMetaType::Double: case QMetaType::Float: return Kind::Double;
    case QMetaType::QDateTime: return v.toDateTime().isValid() ? Kind::DateTime : Kind::Null;
    case QMetaType::QDate: return v.toDate().isValid() ? Kind::DateTime : Kind::Null;
    case QMetaType::QByteArray: return Kind::Bytes;
    default: return Kind::Text;
    }
}

bool FirebirdStatement::write(Slot& slot, const QVariant& v, Kind kind)
{
    unsigned char* p = in() + slot.offset;
    store<int16_t>(in() + slot.nullOffset, kind == Kind::Null ? -1 : 0);
    switch (kind) {
    case Kind::Null:
        return true;
    case Kind::Int: {
        const int64_t i = v.toLongLong();
        switch (slot.type) {
        case SlotType::Int64: store<int64_t>(p, i); return true;
        case SlotType::Double: store<double>(p, double(i)); return true;
        case SlotType::Boolean: *p = i != 0; return true;
        case SlotType::Text: {
            char digits[24];
            const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(i));
            if (n < 0 || unsigned(n) > slot.capacity)
                return false;
            store<uint16_t>(p, uint16_t(n));
            std::memcpy(p + 2, digits, size_t(n));
            return true;
        }
        case SlotType::Timestamp: return false;
        }
        return false;
    }
    case Kind::Double:
        if (slot.type != SlotType::Double)
            return false;
        store<double>(p, v.toDouble());
        return true;
    case Kind::DateTime: {
        if (slot.type != SlotType::Timestamp)
            return false;
        ISC_TIMESTAMP ts;
        if (db::valueType(v) == QMetaType::QDate) {
            fb::toTimestamp(v.toDate().toJulianDay(), 0, ts);
        } else {
            const QDateTime dt = v.toDateTime();
            fb::toTimestamp(dt.date().toJulianDay(), dt.time().msecsSinceStartOfDay(), ts);
        }
        store(p, ts);
        return true;
    }
    case Kind::Text: {
        if (slot.type != SlotType::Text)
            return false;
        size_t n;
        if (db::valueType(v) == QMetaType::QString)
            n = encodeUtf8(*static_cast<const QString*>(v.constData()), reinterpret_cast<char*>(p + 2), slot.capacity);
        else
            n = encodeUtf8(v.toString(), reinterpret_cast<char*>(p + 2), slot.capacity);
        if (n > slot.capacity) {
            slot.capacity = unsigned(std::min<size_t>(std::max<size_t>(n, size_t(slot.capacity) * 2), kMaxVarying));
            if (n > kMaxVarying)
                throw EDatabaseError(QStringLiteral("A text parameter can hold at most %1 bytes.").arg(kMaxVarying));
            return false;
        }
        store<uint16_t>(p, uint16_t(n));
        return true;
    }
    case Kind::Bytes: {
        if (slot.type != SlotType::Text)
            return false;
        const QByteArray b = v.toByteArray();
        if (size_t(b.size()) > slot.capacity) {
            if (size_t(b.size()) > kMaxVarying)
                throw EDatabaseError(QStringLiteral("A parameter can hold at most %1 bytes.").arg(kMaxVarying));
            slot.capacity = unsigned(b.size());
            return false;
        }
        store<uint16_t>(p, uint16_t(b.size()));
        std::memcpy(p + 2, b.constData(), size_t(b.size()));
        return true;
    }
    }
    return false;
}

void FirebirdStatement::bind(int param, const QVariant& value)
{
    if (param < 0 || size_t(param) >= values_.size())
        throw EDatabaseError(QStringLiteral("No parameter %1 in the statement.").arg(param + 1));
    values_[size_t(param)] = value;
    const Kind kind = kindOf(value);
    bool fits = true;
    for (int at : places_[size_t(param)]) {
        Slot& s = slots_[size_t(at)];
        if (write(s, value, kind))
            continue;
        // The place changes its form to the value's own; the engine converts it to the column's type.
        fits = false;
        switch (kind) {
        case Kind::Int: s.type = SlotType::Int64; break;
        case Kind::Double: s.type = SlotType::Double; break;
        case Kind::DateTime: s.type = SlotType::Timestamp; break;
        case Kind::Text: case Kind::Bytes:
            if (s.type != SlotType::Text) {
                s.type = SlotType::Text;
                s.charSet = kind == Kind::Bytes ? kOctets : kUtf8;
                s.capacity = std::max(s.capacity, 64u);
            }
            break;
        case Kind::Null: break;
        }
    }
    if (!fits)
        layOutInput(); // writes every value again in the new layout
}

void FirebirdStatement::layOutInput()
{
    CheckStatusWrapper& st = status();
    IMetadataBuilder* builder = fb::master()->getMetadataBuilder(&st, unsigned(slots_.size()));
    if (fb::failed(st))
        fb::raise(&st);
    for (unsigned i = 0; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        switch (s.type) {
        case SlotType::Int64: builder->setType(&st, i, SQL_INT64 | 1); builder->setLength(&st, i, 8); break;
        case SlotType::Double: builder->setType(&st, i, SQL_DOUBLE | 1); builder->setLength(&st, i, 8); break;
        case SlotType::Timestamp:
            builder->setType(&st, i, SQL_TIMESTAMP | 1);
            builder->setLength(&st, i, sizeof(ISC_TIMESTAMP));
            break;
        case SlotType::Boolean: builder->setType(&st, i, SQL_BOOLEAN | 1); builder->setLength(&st, i, 1); break;
        case SlotType::Text:
            builder->setType(&st, i, SQL_VARYING | 1);
            builder->setLength(&st, i, s.capacity);
            builder->setCharSet(&st, i, s.charSet);
            break;
        }
        builder->setScale(&st, i, 0);
    }
    IMessageMetadata* meta = builder->getMetadata(&st);
    builder->release();
    if (fb::failed(st))
        fb::raise(&st);
    if (inMeta_)
        inMeta_->release();
    inMeta_ = meta;
    inBuf_.assign((meta->getMessageLength(&st) + 7) / 8, 0);
    for (unsigned i = 0; i < slots_.size(); ++i) {
        slots_[i].offset = meta->getOffset(&st, i);
        slots_[i].nullOffset = meta->getNullOffset(&st, i);
        store<int16_t>(in() + slots_[i].nullOffset, -1);
    }
    if (fb::failed(st))
        fb::raise(&st);
    for (size_t p = 0; p < values_.size(); ++p) {
        const Kind kind = kindOf(values_[p]);
        for (int at : places_[p])
            if (!write(slots_[size_t(at)], values_[p], kind))
                throw EDatabaseError(QStringLiteral("The value of parameter %1 cannot be passed.").arg(p + 1));
    }
}

// ---- execution ----

void FirebirdStatement::finish(bool commit)
{
    pendingRow_ = false;
    if (!conn_)
        return;
    CheckStatusWrapper& st = *conn_->status_;
    if (cursor_) {
        cursor_->close(&st);
        if (fb::failed(st))
            cursor_->release();
        cursor_ = nullptr;
    }
    ITransaction* own = ownTx_;
    ownTx_ = cursorTx_ = nullptr;
    if (own) {
        try {
            conn_->endOwn(own, commit);
        } catch (const EDatabaseError&) { // the execution is over either way
        }
    }
}

void FirebirdStatement::execute()
{
    FirebirdConnection& c = conn();
    finish(true);
    affected_ = 0;
    affectedPending_ = false;
    switch (type_) { // transaction statements act on the connection's transaction
    case isc_info_sql_stmt_start_trans: c.begin(); return;
    case isc_info_sql_stmt_commit: c.commit(); return;
    case isc_info_sql_stmt_rollback: c.rollback(); return;
    default: break;
    }
    CheckStatusWrapper& st = status();
    ITransaction* tx = c.tx_;
    ITransaction* own = tx ? nullptr : c.startOwn(false);
    if (own)
        tx = own;
    if (hasCursor_) {
        cursor_ = stmt_->openCursor(&st, tx, inMeta_, in(), outMeta_, 0);
        if (fb::failed(st)) {
            cursor_ = nullptr;
            const QString msg = fb::statusText(&st);
            if (own)
                c.endOwn(own, false);
            throw EDatabaseError(msg);
        }
        cursorTx_ = tx;
        ownTx_ = own;
        return;
    }
    stmt_->execute(&st, tx, inMeta_, in(), outMeta_, outMeta_ ? out() : nullptr);
    if (fb::failed(st)) {
        const QString msg = fb::statusText(&st);
        if (own)
            c.endOwn(own, false);
        throw EDatabaseError(msg);
    }
    affectedPending_ = type_ == isc_info_sql_stmt_insert || type_ == isc_info_sql_stmt_update
                       || type_ == isc_info_sql_stmt_delete || type_ == isc_info_sql_stmt_exec_procedure;
    if (own) // counted before its own transaction ends
        (void)rowsAffected();
    pendingRow_ = outMeta_ != nullptr;
    if (own)
        c.endOwn(own, true); // the statement's own transaction ends with it; raises when the commit fails
}

int64_t FirebirdStatement::rowsAffected() const
{
    if (affectedPending_) {
        affectedPending_ = false;
        CheckStatusWrapper& st = const_cast<FirebirdStatement*>(this)->status();
        const ISC_UINT64 n = stmt_->getAffectedRecords(&st);
        affected_ = fb::failed(st) ? 0 : int64_t(n);
    }
    return affected_;
}

bool FirebirdStatement::fetch(RowSink& sink)
{
    if (pendingRow_) {
        pendingRow_ = false;
        deliver(sink);
        return true;
    }
    if (!cursor_)
        return false;
    CheckStatusWrapper& st = status();
    const int rc = cursor_->fetchNext(&st, out());
    if (rc == IStatus::RESULT_OK) {
        deliver(sink);
        return true;
    }
    if (rc == IStatus::RESULT_NO_DATA) {
        // The end of the result ends the execution; a transaction of its own is committed now.
        ITransaction* own = ownTx_;
        ownTx_ = nullptr;
        finish(true);
        if (own)
            conn_->endOwn(own, true);
        return false;
    }
    const QString msg = fb::statusText(&st);
    finish(false);
    throw EDatabaseError(msg);
}

void FirebirdStatement::deliver(RowSink& sink)
{
    const unsigned char* buf = out();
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
            size_t n = o.length;
            while (n > 0 && p[n - 1] == ' ')
                --n;
            sink.putText(reinterpret_cast<const char*>(p), n);
            break;
        }
        case OutKind::CharBytes: sink.putBlob(reinterpret_cast<const char*>(p), o.length); break;
        case OutKind::Short: sink.putInt(load<int16_t>(p)); break;
        case OutKind::Long: sink.putInt(load<int32_t>(p)); break;
        case OutKind::Int64: sink.putInt(load<int64_t>(p)); break;
        case OutKind::Scaled: {
            const int64_t v = o.type == SQL_SHORT ? load<int16_t>(p)
                              : o.type == SQL_LONG ? load<int32_t>(p)
                                                   : load<int64_t>(p);
            sink.putFloat(scaleDown(v, o.scale));
            break;
        }
        case OutKind::Float: sink.putFloat(double(load<float>(p))); break;
        case OutKind::Double: sink.putFloat(load<double>(p)); break;
        case OutKind::Timestamp: {
            const ISC_TIMESTAMP ts = load<ISC_TIMESTAMP>(p);
            sink.putDateTime(int64_t(ts.timestamp_date) + fb::kDateBase, int(ts.timestamp_time / 10));
            break;
        }
        case OutKind::Date: sink.putDateTime(int64_t(load<ISC_DATE>(p)) + fb::kDateBase, 0); break;
        case OutKind::Time: sink.putDateTime(kTimeOnlyDay, int(load<ISC_TIME>(p) / 10)); break;
        case OutKind::Boolean: sink.putInt(*p ? 1 : 0); break;
        case OutKind::TextBlob: readBlob(p, sink, true); break;
        case OutKind::Blob: readBlob(p, sink, false); break;
        case OutKind::Other: sink.putNull(); break;
        }
    }
    sink.endRow();
}

void FirebirdStatement::readBlob(const unsigned char* id, RowSink& sink, bool text)
{
    FirebirdConnection& c = conn();
    CheckStatusWrapper& st = status();
    ISC_QUAD quad = load<ISC_QUAD>(id);
    ITransaction* tx = cursorTx_ ? cursorTx_ : c.tx_;
    ITransaction* own = tx ? nullptr : c.startOwn(true);
    if (own)
        tx = own;
    blob_.clear();
    IBlob* blob = c.att_->openBlob(&st, tx, &quad, 0, nullptr);
    bool ok = !fb::failed(st);
    if (ok) {
        char chunk[16384];
        for (;;) {
            unsigned got = 0;
            const int rc = blob->getSegment(&st, sizeof chunk, chunk, &got);
            if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT) {
                blob_.append(chunk, got);
                continue;
            }
            ok = rc == IStatus::RESULT_NO_DATA;
            break;
        }
        if (ok) {
            blob->close(&st);
            ok = !fb::failed(st);
        }
        if (!ok)
            blob->release();
    }
    if (!ok) {
        const QString msg = fb::statusText(&st);
        if (own)
            c.endOwn(own, false);
        throw EDatabaseError(msg);
    }
    if (own)
        c.endOwn(own, true);
    if (text)
        sink.putText(blob_.data(), blob_.size());
    else
        sink.putBlob(blob_.data(), blob_.size());
}

// ---- connection ----

FirebirdConnection::FirebirdConnection(const QString& folder)
{
    if (folder.isEmpty())
        throw EDatabaseError(QStringLiteral("No database folder is given."));
    if (!QDir().mkpath(folder))
        throw EDatabaseError(QStringLiteral("The database folder %1 cannot be created.").arg(folder));
    IMaster* master = fb::master();
    status_.reset(new CheckStatusWrapper(master->getStatus()));
    CheckStatusWrapper& st = *status_;
    IUtil* util = master->getUtilInterface();

    auto build = [&](unsigned kind, const std::vector<std::pair<unsigned char, int>>& items) {
        IXpbBuilder* b = util->getXpbBuilder(&st, kind, nullptr, 0);
        for (const auto& [tag, value] : items) {
            if (value < 0)
                b->insertTag(&st, tag);
            else
                b->insertInt(&st, tag, value);
        }
        const unsigned char* data = b->getBuffer(&st);
        std::vector<unsigned char> out(data, data + b->getBufferLength(&st));
        b->dispose();
        return out;
    };
    const int timeout = int(kLockTimeoutSeconds);
    readCommittedTpb_ = build(IXpbBuilder::TPB, {{isc_tpb_write, -1},
                                                 {isc_tpb_read_committed, -1}, {isc_tpb_rec_version, -1},
                                                 {isc_tpb_wait, -1}, {isc_tpb_lock_timeout, timeout}});
    snapshotTpb_ = build(IXpbBuilder::TPB, {{isc_tpb_write, -1}, {isc_tpb_concurrency, -1},
                                           {isc_tpb_wait, -1}, {isc_tpb_lock_timeout, timeout}});
    readOnlyTpb_ = build(IXpbBuilder::TPB, {{isc_tpb_read, -1},
                                           {isc_tpb_read_committed, -1}, {isc_tpb_rec_version, -1}});

    const QString path = QDir(folder).filePath(fileName());
    const bool exists = QFileInfo::exists(path);
    IXpbBuilder* dpb = fb::embeddedDpb(st, !exists);
    if (fb::failed(st)) {
        dpb->dispose();
        fb::raise(&st);
    }
    IProvider* provider = master->getDispatcher();
    const QByteArray file = QFile::encodeName(path);
    att_ = exists ? provider->attachDatabase(&st, file.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st))
                  : provider->createDatabase(&st, file.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    provider->release();
    dpb->dispose();
    if (fb::failed(st)) {
        att_ = nullptr;
        fb::raise(&st);
    }
}

FirebirdConnection::~FirebirdConnection()
{
    const std::vector<FirebirdStatement*> live = statements_;
    statements_.clear();
    for (FirebirdStatement* s : live)
        s->orphan();
    CheckStatusWrapper& st = *status_;
    if (tx_) {
        tx_->rollback(&st);
        if (fb::failed(st))
            tx_->release();
        tx_ = nullptr;
    }
    if (att_) {
        att_->detach(&st);
        if (fb::failed(st))
            att_->release();
    }
}

void FirebirdConnection::StatusRelease::operator()(CheckStatusWrapper* status) const
{
    status->dispose();
    delete status;
}

ITransaction* FirebirdConnection::start(const std::vector<unsigned char>& tpb)
{
    CheckStatusWrapper& st = *status_;
    ITransaction* tx = att_->startTransaction(&st, unsigned(tpb.size()), tpb.data());
    if (fb::failed(st))
        fb::raise(&st);
    return tx;
}

ITransaction* FirebirdConnection::startOwn(bool readOnly) { return start(readOnly ? readOnlyTpb_ : readCommittedTpb_); }

void FirebirdConnection::endOwn(ITransaction* tx, bool commit)
{
    CheckStatusWrapper& st = *status_;
    if (commit) {
        tx->commit(&st);
        if (!fb::failed(st))
            return;
        const QString msg = fb::statusText(&st);
        tx->rollback(&st);
        if (fb::failed(st))
            tx->release();
        throw EDatabaseError(msg);
    }
    tx->rollback(&st);
    if (fb::failed(st))
        tx->release();
}

void FirebirdConnection::closeCursorsOf(ITransaction* tx)
{
    for (FirebirdStatement* s : statements_)
        if (s->cursorTransaction() == tx)
            s->finish(false);
}

std::unique_ptr<Statement> FirebirdConnection::prepare(const ParsedSql& sql)
{
    const QByteArray text = sql.rewrite([](int, int) { return QStringLiteral("?"); }).toUtf8();
    CheckStatusWrapper& st = *status_;
    ITransaction* own = tx_ ? nullptr : startOwn(true);
    IStatement* stmt = att_->prepare(&st, tx_ ? tx_ : own, unsigned(text.size()), text.constData(), 3,
                                     IStatement::PREPARE_PREFETCH_METADATA);
    if (fb::failed(st)) {
        const QString msg = fb::statusText(&st);
        if (own)
            endOwn(own, false);
        throw EDatabaseError(msg);
    }
    if (own)
        endOwn(own, true);
    return std::make_unique<FirebirdStatement>(*this, stmt, sql);
}

void FirebirdConnection::begin(Isolation isolation)
{
    if (tx_)
        throw EDatabaseError(QStringLiteral("A transaction is already active."));
    tx_ = start(isolation == Isolation::Snapshot ? snapshotTpb_ : readCommittedTpb_);
}

void FirebirdConnection::commit()
{
    if (!tx_)
        throw EDatabaseError(QStringLiteral("No transaction is active."));
    closeCursorsOf(tx_);
    CheckStatusWrapper& st = *status_;
    tx_->commit(&st);
    if (fb::failed(st))
        fb::raise(&st); // the transaction stays open: it can still be rolled back
    tx_ = nullptr;
}

void FirebirdConnection::rollback()
{
    if (!tx_)
        throw EDatabaseError(QStringLiteral("No transaction is active."));
    closeCursorsOf(tx_);
    CheckStatusWrapper& st = *status_;
    ITransaction* tx = tx_;
    tx_ = nullptr;
    tx->rollback(&st);
    if (fb::failed(st)) {
        const QString msg = fb::statusText(&st);
        tx->release();
        throw EDatabaseError(msg);
    }
}

QStringList FirebirdConnection::texts(const QString& sql, const QStringList& params)
{
    std::unique_ptr<Statement> st = prepare(parseSql(sql, SqlDialect::Firebird));
    for (int i = 0; i < st->paramCount(); ++i)
        st->bind(i, params.value(i));
    TextSink sink;
    st->execute();
    while (st->fetch(sink)) {
    }
    st->reset();
    return sink.values;
}

QStringList FirebirdConnection::tableTexts(const QString& sql, const QString& table, const QStringList& more)
{
    // An unquoted name is stored in capitals; a quoted one as written.
    const QString upper = table.toUpper();
    QStringList found = texts(sql, QStringList{upper} + more);
    if (found.isEmpty() && table != upper)
        found = texts(sql, QStringList{table} + more);
    return found;
}

QStringList FirebirdConnection::primaryKey(const QString& table)
{
    static const QString sql = QStringLiteral(
        "SELECT s.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS c JOIN RDB$INDEX_SEGMENTS s "
        "ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME WHERE c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
        "AND c.RDB$RELATION_NAME = :t ORDER BY s.RDB$FIELD_POSITION");
    return tableTexts(sql, table, {});
}

QString FirebirdConnection::keyGenerator(const QString& table, const QString& column)
{
    // An identity column (always "by default" on this engine) takes values from a generator of its own.
    static const QString sql = QStringLiteral(
        "SELECT RDB$GENERATOR_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :t "
        "AND RDB$FIELD_NAME = :c AND RDB$IDENTITY_TYPE = 1 AND RDB$GENERATOR_NAME IS NOT NULL");
    return tableTexts(sql, table, {column}).value(0);
}

std::vector<int64_t> FirebirdConnection::takeKeys(const QString& generator, int count)
{
    // The engine steps a generator by any amount at once, outside every transaction: the block below
    // the value it returns is ours.
    QString quoted = generator;
    quoted.replace(u'"', QLatin1String("\"\""));
    const QStringList last = texts(
        QStringLiteral("SELECT GEN_ID(\"%1\", %2) FROM RDB$DATABASE").arg(quoted).arg(count), {});
    bool ok = false;
    const int64_t top = last.value(0).toLongLong(&ok);
    if (!ok)
        throw EDatabaseError(QStringLiteral("The generator %1 gave no value.").arg(generator));
    std::vector<int64_t> keys;
    keys.reserve(size_t(count));
    for (int64_t k = top - count + 1; k <= top; ++k)
        keys.push_back(k);
    return keys;
}

QString FirebirdConnection::engineDescription()
{
    const QStringList v =
        texts(QStringLiteral("SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') FROM rdb$database"), {});
    return QStringLiteral("Firebird %1 (embedded)").arg(v.value(0));
}

} // namespace db
