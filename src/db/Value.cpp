/*
 * Carries values between QVariant and the typed members. kind_ alone tells which member counts, as
 * the others may still hold something older.
 */
#include "db/Value.h"

#include <utility>

namespace db {

QVariant Value::toVariant() const
{
    switch (kind_) {
    case ValueKind::Null:
        return other_; // a typed null stays as it was set
    case ValueKind::Int:
        return QVariant(qlonglong(int_));
    case ValueKind::Float:
        return QVariant(float_);
    case ValueKind::Text:
        return QVariant(text_);
    case ValueKind::DateTime:
        return QVariant(dateTime_);
    default:
        return other_;
    }
}

void Value::setVariant(const QVariant& v)
{
    const ValueKind kind = valueKind(v);
    switch (kind) {
    case ValueKind::Null:
        release(kind);
        other_ = v;
        return;
    case ValueKind::Int:
        // An unsigned 9223372036854775808 is classed as Float, so toLongLong() does not overflow
        // here.
        setInt(v.toLongLong());
        return;
    case ValueKind::Float:
        setFloat(v.toDouble());
        return;
    case ValueKind::Text:
        setText(textOf(v));
        return;
    case ValueKind::DateTime:
        setDateTime(dateTimeOf(v));
        return;
    default:
        release(kind);
        other_ = v;
        return;
    }
}

void Value::encodeUtf8() const
{
    // Shares the characters of text_, which keeps their address from being reused while utf8()
    // compares by it.
    utf8Of_ = text_;
    utf8_ = text_.toUtf8();
}

void Value::releaseContent()
{
    // kind_ is still the old kind here; release() sets the new one after this call.
    switch (kind_) {
    case ValueKind::Text:
        text_ = QString();
        break;
    case ValueKind::DateTime:
        dateTime_ = QDateTime();
        break;
    default:
        other_ = QVariant();
        break;
    }
}

Value& Value::assignOther(const Value& o)
{
    if (this == &o)
        return *this;
    release(o.kind_);
    // From null to null release() drops nothing, so a typed null held here is replaced now; two
    // invalid variants need no copy.
    if (o.other_.isValid() || other_.isValid())
        other_ = o.other_;
    return *this;
}

Value& Value::operator=(Value&& o) noexcept
{
    // Without this, a value moved to itself would end up null.
    if (this == &o)
        return *this;
    kind_ = o.kind_;
    int_ = o.int_;
    float_ = o.float_;
    // The UTF-8 copy is not moved along: utf8() encodes again when it finds another text.
    text_ = std::move(o.text_);
    dateTime_ = std::move(o.dateTime_);
    other_ = std::move(o.other_);
    o.kind_ = ValueKind::Null;
    return *this;
}

} // namespace db
