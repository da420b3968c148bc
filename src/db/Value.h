#pragma once
// A value as the layer binds, checks and keeps it: its kind is decided once, when it is set, and its content
// sits in a member of its own type. Drivers bind it and the row buffer stores it without asking a QVariant
// what it holds, and a parameter set to the text it holds already (a test writes the same values for every
// record) does not copy it again.
#include "db/Values.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace db {

class Value {
public:
    Value() = default;
    // Classified as valueKind() classifies the variant.
    explicit Value(const QVariant& v) { setVariant(v); }

    ValueKind kind() const { return kind_; }
    bool isNull() const { return kind_ == ValueKind::Null; }
    int64_t integer() const { return int_; }      // Int
    double number() const { return float_; }      // Float
    const QString& text() const { return text_; } // Text
    // The text in UTF-8, encoded once for the text held: a run that sets the same text for every record
    // binds it and keeps it in the result without encoding it again. The encoding holds on to the text it
    // was made from, so that a text changed since never meets an encoding of another.
    const QByteArray& utf8() const
    {
        // The raw start (null for a null text) and length are the same text.
        if (utf8Of_.data_ptr().data() != text_.data_ptr().data() || utf8Of_.size() != text_.size())
            encodeUtf8();
        return utf8_;
    }
    const QDateTime& dateTime() const { return dateTime_; }     // DateTime
    const QVariant& variant() const { return other_; }          // Date, Time, Bytes, Other: as it was set
    const QByteArray& bytes() const { return bytesOf(other_); } // Bytes
    QVariant toVariant() const;

    void setNull() { release(ValueKind::Null); }
    // Becomes null for the next record of a run: a text or date-time held stays (unread while the value is
    // null), so that the same one set again is not copied again.
    void resetKeepingContent()
    {
        if (kind_ != ValueKind::Text && kind_ != ValueKind::DateTime && kind_ != ValueKind::Int
            && kind_ != ValueKind::Float)
            other_ = QVariant();
        kind_ = ValueKind::Null;
    }
    void setInt(int64_t v)
    {
        release(ValueKind::Int);
        int_ = v;
    }
    void setFloat(double v)
    {
        release(ValueKind::Float);
        float_ = v;
    }
    void setText(const QString& v)
    {
        release(ValueKind::Text);
        // The characters held are never changed in place while this value shares them, so the same start
        // and length is the same text.
        if (text_.constData() != v.constData() || text_.size() != v.size() || text_.isNull() != v.isNull())
            text_ = v;
    }
    void setText(QString&& v)
    {
        release(ValueKind::Text);
        text_ = std::move(v);
    }
    void setDateTime(const QDateTime& v)
    {
        release(ValueKind::DateTime);
        dateTime_ = v;
    }
    void setVariant(const QVariant& v);

    // Copies only what the value's kind uses.
    Value(const Value& o) { *this = o; }
    Value(Value&& o) noexcept { *this = std::move(o); }
    Value& operator=(const Value& o)
    {
        switch (o.kind_) { // the kinds every record carries, in place
        case ValueKind::Int:
            setInt(o.int_);
            return *this;
        case ValueKind::Float:
            setFloat(o.float_);
            return *this;
        case ValueKind::Text:
            setText(o.text_);
            return *this;
        case ValueKind::DateTime:
            setDateTime(o.dateTime_);
            return *this;
        default:
            return assignOther(o);
        }
    }
    Value& operator=(Value&& o) noexcept;

private:
    // Becomes a value of the kind, giving up the content of another kind.
    void release(ValueKind next)
    {
        if (kind_ != next && kind_ > ValueKind::Float)
            releaseContent();
        kind_ = next;
    }
    void releaseContent();
    void encodeUtf8() const;
    Value& assignOther(const Value& o); // a null or a value kept as a variant

    ValueKind kind_ = ValueKind::Null;
    int64_t int_ = 0;
    double float_ = 0;
    QString text_;
    QDateTime dateTime_;
    QVariant other_;
    mutable QString utf8Of_; // the text utf8_ encodes
    mutable QByteArray utf8_;
};

} // namespace db
