#pragma once
// The input message of a Firebird statement: one slot per "?" of its text, each in the form the engine
// described for it until a value of another kind is bound there (the slot then takes the value's own form
// and the engine converts it to the column's type).
#include "db/SqlParams.h"
#include "db/Value.h"
#include "db/firebird/FirebirdHandles.h"
#include "db/firebird/FirebirdText.h"

#include <QVariant>
#include <cstdint>
#include <vector>

namespace db::fb {

class InputMessage {
public:
    // The slots as the engine describes the statement's places; params is the number of named parameters.
    void describe(Firebird::CheckStatusWrapper& st, Firebird::IMessageMetadata* described, const ParsedSql& sql);
    // A statement without places still has its parameters (bound, never sent).
    void setParamCount(size_t params);
    size_t paramCount() const { return values_.size(); }

    void bind(Firebird::CheckStatusWrapper& st, int param, const Value& value);

    Firebird::IMessageMetadata* meta() const { return meta_.get(); }
    unsigned char* data() { return reinterpret_cast<unsigned char*>(buffer_.data()); }

private:
    // How a value is carried in the message.
    enum class SlotType { Int64, Double, Timestamp, Text, Boolean };
    struct Slot {
        SlotType type = SlotType::Text;
        unsigned capacity = 0; // text: bytes
        unsigned charSet = kUtf8;
        unsigned offset = 0;
        unsigned nullOffset = 0;
    };

    // The one classification of values, as this engine binds them.
    static ValueKind kindOf(const Value& v);
    // Puts the value into the slot; false when the slot cannot carry it as laid out.
    bool write(Slot& slot, const Value& v, ValueKind kind);
    void layOut(Firebird::CheckStatusWrapper& st);

    std::vector<Slot> slots_;              // one per "?" of the text
    std::vector<std::vector<int>> places_; // per parameter: its slots
    std::vector<Value> values_;            // per parameter: the value last bound
    Ref<Firebird::IMessageMetadata> meta_;
    std::vector<uint64_t> buffer_;
};

} // namespace db::fb
