/*
 * Does the benchmark's work straight on Firebird's client interface, over one attachment held for
 * the object's life. Each timed operation prepares its statement in a short transaction, writes
 * the parameters into a message buffer at the offsets the metadata gives, executes in further
 * transactions and frees the statement. Calls report into the one shared status_, so check() has
 * to come before a later step relies on their result. When it raises, the owning handles let go of
 * what was open, and an uncommitted transaction is rolled back.
 */
#include "RawEngine.h"
#include "RawFirebirdSession.h"

#include "db/firebird/FirebirdApi.h"
#include "db/firebird/FirebirdDriver.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QVariant>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Firebird;

namespace {

// A statement with its described input and output messages.
struct Prepared {
    // Empty once release() has freed the statement, so a Prepared serves one operation and cannot
    // be executed again after it.
    db::fb::Handle<IStatement> stmt;
    db::fb::Ref<IMessageMetadata> in;
    db::fb::Ref<IMessageMetadata> out;
    // Held as 64-bit words, not bytes, so that the messages start on an eight-byte boundary.
    std::vector<uint64_t> inBuf, outBuf;
    unsigned char* inData() { return reinterpret_cast<unsigned char*>(inBuf.data()); }
    unsigned char* outData() { return reinterpret_cast<unsigned char*>(outBuf.data()); }
};

class RawFirebird final : public RawEngine {
public:
    explicit RawFirebird(const QString& folder)
    {
        // Attachment first, then the transaction parameters, each checked at once: a failure of
        // either raises here and no half-made object is left.
        att_ = AttachRawFirebird(*status_, folder);
        check();
        tpb_ = RawFirebirdTpb(*status_);
        check();
    }

    void exec(const std::string& sql) override
    {
        Transaction tx = begin();
        // The length 0 tells Firebird that the text ends at its null character, and 3 is the SQL
        // dialect. The four null pointers stand for the input and output messages, so the
        // statement can neither take parameters nor return a row.
        att_->execute(status_.get(), tx.get(), 0, sql.c_str(), 3, nullptr, nullptr, nullptr, nullptr);
        check(); // a failed statement's transaction is rolled back by its owner
        commit(std::move(tx));
    }

    void insert(int rows, Stamps stamps) override
    {
        static const char* const values[8] = {"Field1 Test value", "Field2 Test value", "Field3 Test value",
                                              "Field4 Test value", "Field5 Test value", "Field6 Test value",
                                              "Field7 Test value", "Field8 Test value"};
        Prepared p = prepare("INSERT INTO ATable (SField1, SField2, SField3, SField4, SField5, SField6, SField7, "
                             "SField8, TLastUpdate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        CheckStatusWrapper* status = status_.get();
        IStatement* stmt = p.stmt.get();
        IMessageMetadata* in = p.in.get();
        // The places in the message are the same for every row, so they are asked for once,
        // outside the row loop.
        unsigned offsets[9], nulls[9];
        for (unsigned i = 0; i < 9; ++i) {
            offsets[i] = in->getOffset(status, i);
            nulls[i] = in->getNullOffset(status, i);
        }
        unsigned char* buf = p.inData();
        // A zero in the two-byte indicator means "not null". The row loop never touches the
        // indicators, so clearing them once holds for all rows.
        for (unsigned i = 0; i < 9; ++i)
            std::memset(buf + nulls[i], 0, 2);
        StampSource source(stamps);
        int done = 0;
        while (done < rows) {
            Transaction tx = begin();
            ITransaction* t = tx.get();
            // 600 rows go in as batches of 250, 250 and 100. With rows at 0 the loop is skipped
            // and the statement is only prepared and freed.
            const int batch = std::min(250, rows - done);
            for (int r = 0; r < batch; ++r) {
                for (int f = 0; f < 8; ++f) {
                    // A varying text is a two-byte length followed by its characters: "Field1 Test
                    // value" writes 17 and then 17 bytes from offset + 2, without a terminating
                    // null. This layout fits only parameters that Firebird describes as varying.
                    const uint16_t n = uint16_t(std::strlen(values[f]));
                    std::memcpy(buf + offsets[f], &n, 2);
                    std::memcpy(buf + offsets[f] + 2, values[f], n);
                }
                stamp(buf + offsets[8], source.next());
                stmt->execute(status, t, in, buf, nullptr, nullptr);
                // Raising here rolls back the batch in hand, while batches committed before it
                // stay in the table.
                check();
            }
            commit(std::move(tx));
            done += batch;
        }
        release(p);
    }

    int64_t update() override
    {
        Prepared p = prepare("UPDATE ATable SET SField1 = 'SField1 New value', SField2 = 'SField2 New value', "
                             "SField3 = 'SField3 New value', SField4 = 'SField4 New value', SField5 = 'SField5 "
                             "New value', SField6 = 'SField6 New value', SField7 = 'SField7 New value', SField8 "
                             "= 'SField8 New value', TLastUpdate = ?");
        std::memset(p.inData() + p.in->getNullOffset(status_.get(), 0), 0, 2);
        stamp(p.inData() + p.in->getOffset(status_.get(), 0), QDateTime::currentDateTime());
        return run(p);
    }

    int64_t remove() override
    {
        Prepared p = prepare("DELETE FROM ATable WHERE ID > 0");
        return run(p);
    }

    int64_t query(const std::string& sql, const std::vector<int>& params, int passes, bool generic) override
    {
        Prepared p = prepare(sql.c_str());
        // The values are bound once for all passes: fetchAll() hands the same input buffer to
        // every cursor it opens.
        bindIntegers(p, params);
        const int64_t rows = fetchAll(p, passes, generic);
        release(p);
        return rows;
    }

private:
    // A transaction rolls back when its owner goes before it was committed.
    using Transaction = db::fb::Handle<ITransaction>;

    void check()
    {
        if (db::fb::failed(*status_))
            throw std::runtime_error(db::fb::statusText(status_.get()).toStdString());
    }

    Transaction begin()
    {
        Transaction tx(att_->startTransaction(status_.get(), unsigned(tpb_.size()), tpb_.data()));
        check();
        return tx;
    }

    // Takes the transaction over from the caller. If the commit fails, check() raises before
    // release(), so the owner still holds the transaction and rolls it back.
    void commit(Transaction tx)
    {
        tx->commit(status_.get());
        check();
        tx.release(); // committed, and let go with it
    }

    void stamp(unsigned char* at, const QDateTime& now)
    {
        ISC_TIMESTAMP ts;
        db::fb::toTimestamp(now.date().toJulianDay(), now.time().msecsSinceStartOfDay(), ts);
        // Copied as bytes into the message. The parameter's null indicator is not touched here, so
        // the caller has to clear it.
        std::memcpy(at, &ts, sizeof ts);
    }

    Prepared prepare(const char* sql)
    {
        Prepared p;
        Transaction tx = begin();
        // The prefetch flag has the descriptions of the messages fetched along with the prepare.
        // The statement outlives this transaction and is executed later in others.
        p.stmt.reset(att_->prepare(status_.get(), tx.get(), 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA));
        check();
        commit(std::move(tx));
        p.in.reset(p.stmt->getInputMetadata(status_.get()));
        p.out.reset(p.stmt->getOutputMetadata(status_.get()));
        check();
        // Rounds the length up to whole words: 22 bytes give (22 + 7) / 8 = 3 words, or 24 bytes.
        // The zero fill also leaves the null indicators at "not null".
        p.inBuf.assign((p.in->getMessageLength(status_.get()) + 7) / 8, 0);
        p.outBuf.assign((p.out->getMessageLength(status_.get()) + 7) / 8, 0);
        return p;
    }

    // Executes once in its own transaction and frees the statement, so p is spent on return. The
    // affected count has to be read before release() takes the statement away.
    int64_t run(Prepared& p)
    {
        Transaction tx = begin();
        p.stmt->execute(status_.get(), tx.get(), p.in.get(), p.inData(), nullptr, nullptr);
        check();
        const int64_t n = int64_t(p.stmt->getAffectedRecords(status_.get()));
        commit(std::move(tx));
        release(p);
        return n;
    }

    // Lets go of the statement and its messages; a statement that cannot be freed raises (its owner
    // then lets go of it).
    void release(Prepared& p)
    {
        p.in.reset();
        p.out.reset();
        p.stmt->free(status_.get());
        check();
        p.stmt.release(); // freed, and let go with it
    }

    void bindIntegers(Prepared& p, const std::vector<int>& params)
    {
        unsigned char* buf = p.inData();
        for (unsigned i = 0; i < unsigned(params.size()); ++i) {
            unsigned char* at = buf + p.in->getOffset(status_.get(), i);
            std::memset(buf + p.in->getNullOffset(status_.get(), i), 0, 2);
            // The lowest bit of a Firebird SQL type marks it as nullable; clearing it lets one
            // case match both forms. Each value is then written at the width the parameter
            // declares.
            switch (p.in->getType(status_.get(), i) & ~1u) {
            case SQL_SHORT: {
                const int16_t v = int16_t(params[i]);
                std::memcpy(at, &v, 2);
                break;
            }
            case SQL_LONG: {
                const int32_t v = params[i];
                std::memcpy(at, &v, 4);
                break;
            }
            case SQL_INT64: {
                const int64_t v = params[i];
                std::memcpy(at, &v, 8);
                break;
            }
            default:
                throw std::runtime_error("raw firebird: parameter " + std::to_string(i + 1) + " is not an integer");
            }
        }
        check();
    }

    int64_t fetchAll(Prepared& p, int passes, bool generic)
    {
        const unsigned cols = p.out->getCount(status_.get());
        // A copy of each column's description, so that the fetch loop makes no metadata call per
        // field.
        struct Col {
            unsigned type, offset, nullOffset;
            int scale;
            unsigned length;
        };
        std::vector<Col> desc;
        for (unsigned c = 0; c < cols; ++c) {
            const Col d{p.out->getType(status_.get(), c) & ~1u, p.out->getOffset(status_.get(), c),
                        p.out->getNullOffset(status_.get(), c), p.out->getScale(status_.get(), c),
                        p.out->getLength(status_.get(), c)};
            // An undecodable type is refused before a cursor is opened, so the switch in the fetch
            // loop needs no default.
            switch (d.type) {
            case SQL_VARYING:
            case SQL_TEXT:
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64:
            case SQL_DOUBLE:
            case SQL_TIMESTAMP:
            case SQL_TYPE_DATE:
                break;
            default:
                throw std::runtime_error("raw firebird: column " + std::string(p.out->getAlias(status_.get(), c))
                                         + " is of type " + std::to_string(d.type) + ", which this side does not read");
            }
            desc.push_back(d);
        }
        check();
        // One slot per column, overwritten row by row; a text keeps its capacity, which spares
        // most rows an allocation.
        std::vector<std::string> texts(cols);
        std::vector<int64_t> ints(cols);
        std::vector<double> numbers(cols);
        int64_t rows = 0;
        for (int pass = 0; pass < passes; ++pass) {
            // Starts again in each pass, so the result is the last pass's count and not a sum;
            // with no passes it is 0.
            rows = 0;
            Transaction tx = begin();
            db::fb::Handle<IResultSet> cursor(
                p.stmt->openCursor(status_.get(), tx.get(), p.in.get(), p.inData(), p.out.get(), 0));
            check();
            IResultSet* rs = cursor.get();
            const unsigned char* buf = p.outData();
            // Each fetch overwrites the same output buffer, so a row must be decoded before the
            // next one is fetched.
            while (rs->fetchNext(status_.get(), p.outData()) == IStatus::RESULT_OK) {
                for (unsigned c = 0; c < cols; ++c) {
                    const Col& d = desc[c];
                    // Non-zero marks a null. The column's slot then keeps the value of an earlier
                    // row.
                    if (*reinterpret_cast<const int16_t*>(buf + d.nullOffset)) {
                        if (generic) {
                            QVariant v;
                            (void)v;
                        }
                        continue;
                    }
                    const unsigned char* v = buf + d.offset;
                    switch (d.type) {
                    case SQL_VARYING:
                    case SQL_TEXT: {
                        uint16_t n;
                        const char* s;
                        if (d.type == SQL_VARYING) {
                            std::memcpy(&n, v, 2);
                            s = reinterpret_cast<const char*>(v + 2);
                        } else {
                            // A fixed-length text has no length prefix: its declared length is
                            // taken, padding blanks included.
                            n = uint16_t(d.length);
                            s = reinterpret_cast<const char*>(v);
                        }
                        texts[c].assign(s, n);
                        if (generic) {
                            QVariant g(QString::fromUtf8(texts[c].data(), qsizetype(n)));
                            (void)g;
                        }
                        break;
                    }
                    case SQL_SHORT:
                    case SQL_LONG:
                    case SQL_INT64: {
                        int64_t i;
                        if (d.type == SQL_SHORT) {
                            int16_t x;
                            std::memcpy(&x, v, 2);
                            i = x;
                        } else if (d.type == SQL_LONG) {
                            int32_t x;
                            std::memcpy(&x, v, 4);
                            i = x;
                        } else {
                            std::memcpy(&i, v, 8);
                        }
                        if (d.scale) { // a fixed-point number, read as a floating one as the dataset holds it
                            // The scale is a negative power of ten: 12345 with scale -2 is divided
                            // by ten twice and gives 123.45. The value goes to numbers, and ints
                            // is left alone.
                            double x = double(i);
                            for (int s = d.scale; s < 0; ++s)
                                x /= 10;
                            numbers[c] = x;
                            if (generic) {
                                QVariant g(x);
                                (void)g;
                            }
                            break;
                        }
                        ints[c] = i;
                        if (generic) {
                            QVariant g{qlonglong(i)};
                            (void)g;
                        }
                        break;
                    }
                    case SQL_DOUBLE: {
                        std::memcpy(&numbers[c], v, 8);
                        if (generic) {
                            QVariant g(numbers[c]);
                            (void)g;
                        }
                        break;
                    }
                    case SQL_TIMESTAMP:
                    case SQL_TYPE_DATE: {
                        // Zeroed first because a plain date fills only the day half, which leaves
                        // its time at midnight.
                        ISC_TIMESTAMP ts{};
                        std::memcpy(&ts, v, d.type == SQL_TIMESTAMP ? sizeof ts : sizeof ts.timestamp_date);
                        std::memcpy(&ints[c], &ts, sizeof ts);
                        if (generic) {
                            // kDateBase turns Firebird's day number into a Julian day. The time
                            // counts ten-thousandths of a second, so 432000000 / 10 = 43200000 ms
                            // is noon.
                            QVariant g(QDateTime(QDate::fromJulianDay(int64_t(ts.timestamp_date) + db::fb::kDateBase),
                                                 QTime::fromMSecsSinceStartOfDay(int(ts.timestamp_time / 10))));
                            (void)g;
                        }
                        break;
                    }
                    }
                }
                ++rows;
            }
            // The loop ends on a failed fetch just as on the last row; this check tells them
            // apart. The cursor is closed before its transaction is committed.
            check();
            rs->close(status_.get());
            check();
            cursor.release(); // closed, and let go with it
            commit(std::move(tx));
        }
        return rows;
    }

    // Declared first, so it exists before the constructor's calls write to it and goes after the
    // attachment.
    db::fb::Status status_;
    db::fb::Handle<IAttachment> att_; // detached when the raw side goes
    // Built once and passed to every startTransaction, so all transactions here run with the same
    // settings.
    std::vector<unsigned char> tpb_;
};

} // namespace

std::unique_ptr<RawEngine> OpenRawFirebird(const QString& folder) { return std::make_unique<RawFirebird>(folder); }
