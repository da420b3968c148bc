/*
 * Builds and keeps the buffer from which Firebird reads a statement's parameters. describe picks a
 * form for each slot and links parameters to slots, and layOut turns these forms into message
 * metadata, offsets and a buffer. bind writes a value straight into its slots where write accepts
 * it; otherwise it reshapes the refusing slots and has layOut rebuild the message from values_.
 * The parameter count has to be set before describe, and data() has to be asked for again after a
 * bind, since a rebuild can move the buffer.
 */
#include "db/firebird/FirebirdInput.h"

#include "db/DatabaseError.h"
#include "db/firebird/FirebirdApi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace Firebird;

namespace db::fb {

namespace {

constexpr unsigned kMaxVarying = 32765;

} // namespace

void InputMessage::setParamCount(size_t params)
{
    places_.resize(params);
    values_.resize(params);
}

void InputMessage::describe(CheckStatusWrapper& st, IMessageMetadata* described, const ParsedSql& sql)
{
    // Every "?" starts in the form the engine describes for it; a value of another kind changes it.
    const unsigned count = described->getCount(&st);
    slots_.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        Slot& s = slots_[i];
        // The lowest bit of a Firebird type code only says that the place is nullable; it is
        // masked so that the cases match.
        const unsigned t = described->getType(&st, i) & ~1u;
        switch (t) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            // A NUMERIC(9,2) place comes as SQL_LONG with scale -2; carried as a double it takes
            // 12.5 as it is, and the engine does the scaling.
            s.type = described->getScale(&st, i) == 0 ? SlotType::Int64 : SlotType::Double;
            break;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            s.type = SlotType::Double;
            break;
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
            s.type = SlotType::Timestamp;
            break;
        case SQL_BOOLEAN:
            s.type = SlotType::Boolean;
            break;
        case SQL_TEXT:
        case SQL_VARYING:
            s.capacity = std::max(described->getLength(&st, i), 1u);
            s.charSet = described->getCharSet(&st, i);
            break;
        default: // blobs and untyped places take text
            s.capacity = 256;
            // Subtype 1 is a text blob; other blobs get octets so that their bytes are not
            // converted between character sets.
            s.charSet = t == SQL_BLOB && described->getSubType(&st, i) != 1 ? kOctets : kUtf8;
        }
    }
    // A name used twice owns two slots: occurrences with params 0, 1, 0 give places_[0] = {0, 2}
    // and places_[1] = {1}. A slot with no occurrence belongs to no parameter and stays NULL, as
    // layOut starts it.
    for (size_t i = 0; i < sql.occurrences.size() && i < slots_.size(); ++i) {
        const size_t param = size_t(sql.occurrences[i].param);
        if (param < places_.size())
            places_[param].push_back(int(i));
    }
    layOut(st);
}

// Folds the kinds that have no form of their own: times and other variants go as text, invalid
// dates and date-times as NULL.
ValueKind InputMessage::kindOf(const Value& v)
{
    const ValueKind kind = v.kind();
    switch (kind) {
    case ValueKind::DateTime:
        return v.dateTime().isValid() ? kind : ValueKind::Null;
    case ValueKind::Date:
        return v.variant().toDate().isValid() ? kind : ValueKind::Null;
    case ValueKind::Time:
    case ValueKind::Other:
        return ValueKind::Text;
    default:
        return kind;
    }
}

// After a false return the message has to be laid out again: the null indicator may already say
// "not null", and a raised capacity counts only once layOut has made room for it.
bool InputMessage::write(Slot& slot, const Value& v, ValueKind kind)
{
    unsigned char* p = data() + slot.offset;
    store<int16_t>(data() + slot.nullOffset, kind == ValueKind::Null ? -1 : 0);
    switch (kind) {
    case ValueKind::Null:
        return true;
    case ValueKind::Int: {
        const int64_t i = v.integer();
        switch (slot.type) {
        case SlotType::Int64:
            store<int64_t>(p, i);
            return true;
        case SlotType::Double:
            store<double>(p, double(i));
            return true;
        case SlotType::Boolean:
            *p = i != 0;
            return true;
        case SlotType::Text: {
            // The longest value, -9223372036854775808, takes 20 characters and the terminator.
            char digits[24];
            const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(i));
            if (n < 0 || unsigned(n) > slot.capacity)
                return false;
            store<uint16_t>(p, uint16_t(n));
            std::memcpy(p + 2, digits, size_t(n));
            return true;
        }
        case SlotType::Timestamp:
            return false;
        }
        return false;
    }
    case ValueKind::Float:
        // An Int64 slot would lose the fraction, so 2.5 is refused there and bind turns the slot
        // into a Double.
        if (slot.type != SlotType::Double)
            return false;
        store<double>(p, v.number());
        return true;
    case ValueKind::DateTime:
    case ValueKind::Date: {
        if (slot.type != SlotType::Timestamp)
            return false;
        ISC_TIMESTAMP ts;
        if (kind == ValueKind::Date) {
            toTimestamp(v.variant().toDate().toJulianDay(), 0, ts);
        } else {
            const QDateTime& dt = v.dateTime();
            toTimestamp(dt.date().toJulianDay(), dt.time().msecsSinceStartOfDay(), ts);
        }
        store(p, ts);
        return true;
    }
    case ValueKind::Time:
    case ValueKind::Other: // kindOf gives Text for these
        return false;
    case ValueKind::Text: {
        if (slot.type != SlotType::Text)
            return false;
        size_t n;
        // kind is Text for folded values too; v.kind() still tells real text from a variant that
        // has to be made a string first.
        if (v.kind() == ValueKind::Text)
            n = encodeUtf8(v.text(), reinterpret_cast<char*>(p + 2), slot.capacity);
        else
            n = encodeUtf8(v.variant().toString(), reinterpret_cast<char*>(p + 2), slot.capacity);
        if (n > slot.capacity) {
            // Doubling keeps slowly growing texts from forcing a new layout each time: from 10
            // bytes, a 12-byte text gives 20 and a 25-byte text gives 25.
            slot.capacity = unsigned(std::min<size_t>(std::max<size_t>(n, size_t(slot.capacity) * 2), kMaxVarying));
            if (n > kMaxVarying)
                throw EDatabaseError(QStringLiteral("A text parameter can hold at most %1 bytes.").arg(kMaxVarying));
            return false;
        }
        store<uint16_t>(p, uint16_t(n));
        return true;
    }
    case ValueKind::Bytes: {
        if (slot.type != SlotType::Text)
            return false;
        const QByteArray& b = v.bytes();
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

void InputMessage::bind(CheckStatusWrapper& st, int param, const Value& value)
{
    if (param < 0 || size_t(param) >= values_.size())
        throw EDatabaseError(QStringLiteral("No parameter %1 in the statement.").arg(param + 1));
    // Stored before any writing, since layOut takes the values from here; a parameter without
    // slots keeps its value too.
    values_[size_t(param)] = value;
    const ValueKind kind = kindOf(value);
    bool fits = true;
    for (int at : places_[size_t(param)]) {
        Slot& s = slots_[size_t(at)];
        if (write(s, value, kind))
            continue;
        // The place changes its form to the value's own; the engine converts it to the column's type.
        fits = false;
        switch (kind) {
        case ValueKind::Int:
            s.type = SlotType::Int64;
            break;
        case ValueKind::Float:
            s.type = SlotType::Double;
            break;
        case ValueKind::DateTime:
        case ValueKind::Date:
            s.type = SlotType::Timestamp;
            break;
        case ValueKind::Text:
        case ValueKind::Bytes:
            // A slot that is already Text refused only for lack of room, and write has raised its
            // capacity; its character set stays.
            if (s.type != SlotType::Text) {
                s.type = SlotType::Text;
                s.charSet = kind == ValueKind::Bytes ? kOctets : kUtf8;
                s.capacity = std::max(s.capacity, 64u);
            }
            break;
        case ValueKind::Null:
        case ValueKind::Time:
        case ValueKind::Other:
            break;
        }
    }
    // One rebuild after the loop serves all changed slots. A changed size shifts the offsets of
    // the slots behind it, so patching a single slot would not do.
    if (!fits)
        layOut(st); // writes every value again in the new layout
}

void InputMessage::layOut(CheckStatusWrapper& st)
{
    const Ref<IMetadataBuilder> builder(master()->getMetadataBuilder(&st, unsigned(slots_.size())));
    if (failed(st))
        raise(&st);
    for (unsigned i = 0; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        switch (s.type) {
        case SlotType::Int64:
            // The added 1 marks the place as nullable, so that NULL can be sent through its
            // indicator.
            builder->setType(&st, i, SQL_INT64 | 1);
            builder->setLength(&st, i, 8);
            break;
        case SlotType::Double:
            builder->setType(&st, i, SQL_DOUBLE | 1);
            builder->setLength(&st, i, 8);
            break;
        case SlotType::Timestamp:
            builder->setType(&st, i, SQL_TIMESTAMP | 1);
            builder->setLength(&st, i, sizeof(ISC_TIMESTAMP));
            break;
        case SlotType::Boolean:
            builder->setType(&st, i, SQL_BOOLEAN | 1);
            builder->setLength(&st, i, 1);
            break;
        case SlotType::Text:
            builder->setType(&st, i, SQL_VARYING | 1);
            builder->setLength(&st, i, s.capacity);
            builder->setCharSet(&st, i, s.charSet);
            break;
        }
        builder->setScale(&st, i, 0);
    }
    Ref<IMessageMetadata> meta(builder->getMetadata(&st));
    if (failed(st))
        raise(&st);
    meta_ = std::move(meta);
    IMessageMetadata* m = meta_.get();
    // Rounded up to whole 8-byte words, which also aligns the buffer: 13 bytes take 2 words.
    buffer_.assign((m->getMessageLength(&st) + 7) / 8, 0);
    for (unsigned i = 0; i < slots_.size(); ++i) {
        slots_[i].offset = m->getOffset(&st, i);
        slots_[i].nullOffset = m->getNullOffset(&st, i);
        store<int16_t>(data() + slots_[i].nullOffset, -1);
    }
    if (failed(st))
        raise(&st);
    for (size_t p = 0; p < values_.size(); ++p) {
        const ValueKind kind = kindOf(values_[p]);
        for (int at : places_[p])
            if (!write(slots_[size_t(at)], values_[p], kind))
                throw EDatabaseError(QStringLiteral("The value of parameter %1 cannot be passed.").arg(p + 1));
    }
}

} // namespace db::fb
