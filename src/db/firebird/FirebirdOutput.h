#pragma once
// The output message of a Firebird statement: the result columns as the engine describes them, and each
// fetched row handed to a sink, blobs read whole through the statement that knows their transaction.
#include "db/Driver.h"
#include "db/firebird/FirebirdHandles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace db::fb {

// Reads a blob of the current row whole into out; raises EDatabaseError.
class BlobReader {
public:
    virtual void readBlob(const ISC_QUAD& id, std::string& out) = 0;

protected:
    ~BlobReader() = default;
};

// Reads the blob with the id in the transaction whole into out; raises EDatabaseError.
void readBlob(Firebird::CheckStatusWrapper& st, Firebird::IAttachment* att, Firebird::ITransaction* tx, ISC_QUAD id,
              std::string& out);

class OutputMessage {
public:
    // Takes the engine's description of the result; a statement without result columns keeps none.
    void describe(Firebird::CheckStatusWrapper& st, Ref<Firebird::IMessageMetadata> meta);
    void clear() { meta_.reset(); }

    Firebird::IMessageMetadata* meta() const { return meta_.get(); }
    unsigned char* data() { return reinterpret_cast<unsigned char*>(buffer_.data()); }
    const std::vector<Column>& columns() const { return columns_; }

    // Hands the row in the message to the sink.
    void deliver(RowSink& sink, BlobReader& blobs);

private:
    enum class OutKind {
        Varying,
        VaryingBytes,
        Char,
        CharBytes,
        Short,
        Long,
        Int64,
        Scaled,
        Float,
        Double,
        Timestamp,
        Date,
        Time,
        Boolean,
        TextBlob,
        Blob,
        Other
    };
    struct Out {
        OutKind kind = OutKind::Other;
        unsigned type = 0;
        unsigned offset = 0;
        unsigned nullOffset = 0;
        unsigned length = 0;
        int scale = 0;
    };

    Ref<Firebird::IMessageMetadata> meta_;
    std::vector<uint64_t> buffer_;
    std::vector<Out> outs_;
    std::vector<Column> columns_;
    std::string blob_;
};

} // namespace db::fb
