/*
 * Compares the throughput and latency of concurrent clients working through the database layer
 * with those of raw clients on the same tables. PrintClientsLines rebuilds the tables once, then
 * runs both sides in alternating order for each client count and prints medians over the rounds.
 * The raw side is pgbench for PostgreSQL, and for the other engines RawClient objects that
 * runThreads drives on a thread each. Both sides report a ClientsSide, and the options come from
 * one static object that ParseClientsOption changes, so arguments must be parsed before the lines
 * are printed.
 */
#include "ClientsWitness.h"

#include "RawFirebirdSession.h"
#include "db/Database.h"
#include "db/DatabaseError.h"
#include "db/DateTimeText.h"
#include "db/Driver.h"
#include "db/SqlParams.h"
#include "db/firebird/FirebirdApi.h"
#include "db/firebird/FirebirdDriver.h"
#include "db/postgres/server/PgLocalServer.h"
#include "db/sqlite/SqliteDriver.h"
#include "db/sqlite/SqliteHandles.h"
#include "jobs/ClientsRunner.h"
#include "results/LatencyHistogram.h"
#include "rtl/Exceptions.h"
#include "support/EngineContext.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <thread>

using namespace Firebird;

namespace {

using Clock = std::chrono::steady_clock;

// PrepareClientsTables fills OrderNo from 1 to this number without gaps and the random keys are
// drawn from the same range, so a lookup or update finds its row.
constexpr int kRows = 10000; // rows of Table1 and Table2
// Runs of one transaction after conflicts, on both sides. The test stops a client at 100; here a client of
// SQLite's read-write line that loses the race for the write lock a hundred times in a row (while another
// client's commit waits for a slow disk) would cost the whole line, so both sides go on.
constexpr int kRetryLimit = 1000000;
// SQLite and Firebird prepare these texts as they stand. The pgbench script spells out the same
// statements with its own variables, so a change here must be made there too.
const char* const kReadSql = "SELECT * FROM Table1 WHERE OrderNo = ?";
const char* const kUpdateSql = "UPDATE Table2 SET Qty = ? WHERE OrderNo = ? AND ItemNo = ?";
const char* const kInsertSql = "INSERT INTO ATable (SField1, TLastUpdate) VALUES (?, ?)";
const char* const kClientText = "Concurrent client";

// One client of a raw side, on a connection of its own, its statements prepared.
class RawClient {
public:
    virtual ~RawClient() = default;
    // One transaction; false when it met a conflict with another client's work (it was rolled back).
    virtual bool transaction(std::mt19937_64& random) = 0;
};

int randomKey(std::mt19937_64& random) { return std::uniform_int_distribution<int>(1, kRows)(random); }

// Runs the clients on a thread each, through the warm-up and the counted time, conflicts run again after a
// random while that doubles with each attempt, as the test's clients do.
ClientsSide runThreads(std::vector<std::unique_ptr<RawClient>>& clients, const ClientsBenchOptions& o)
{
    // One of these belongs to each client's thread, which writes it without a lock; the calling
    // thread reads it after the join.
    struct Figures {
        TLatencyHistogram latency;
        int64_t done = 0, retries = 0;
        std::string error;
    };
    std::vector<std::unique_ptr<Figures>> figures;
    for (size_t i = 0; i < clients.size(); ++i)
        figures.push_back(std::make_unique<Figures>());
    // The clients come in connected and with their statements prepared, so the clock does not
    // include that work.
    const Clock::time_point start = Clock::now();
    const Clock::time_point countFrom = start + std::chrono::seconds(o.warmup);
    const Clock::time_point end = countFrom + std::chrono::seconds(o.seconds);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < clients.size(); ++i)
        threads.emplace_back([&, i] {
            RawClient& c = *clients[i];
            Figures& f = *figures[i];
            // A generator of its own keeps the threads from sharing state, and the fixed seed
            // gives a client the same sequence of draws in every run: client 0 starts from 1,
            // client 1 from 2.
            std::mt19937_64 random(i + 1);
            for (;;) {
                // The transaction's latency runs from here to its success, with failed attempts
                // and the pauses between them included. One begun just before the end is still
                // finished and counted.
                const Clock::time_point began = Clock::now();
                if (began >= end)
                    return;
                for (int attempt = 0;;) {
                    bool ok = false;
                    try {
                        ok = c.transaction(random);
                    } catch (const std::exception& e) { // the engine's errors (Exception) among them
                        // An exception that left the thread function would end the whole program,
                        // so its text is kept and raised after the join. The other clients
                        // meanwhile run on to their end.
                        f.error = e.what();
                        return;
                    }
                    if (ok)
                        break;
                    if (++attempt > kRetryLimit) {
                        f.error = "a conflict past the retry limit";
                        return;
                    }
                    ++f.retries;
                    // The longest pause is 100 microseconds after the first conflict, 200 after
                    // the second and 6400 after the seventh; from the eighth on, 12800 is cut to
                    // 10000. Limiting the shift to 8 keeps a high attempt number from overflowing
                    // it. The random draw keeps clients that collided from coming back in step.
                    const int64_t most = std::min<int64_t>(int64_t(50) << std::min(attempt, 8), 10000);
                    std::this_thread::sleep_for(
                        std::chrono::microseconds(std::uniform_int_distribution<int64_t>(0, most)(random)));
                }
                // What counts is when a transaction began: one started in the warm-up adds neither
                // to the latency nor to done, even when it finishes in the counted time.
                if (began < countFrom)
                    continue;
                f.latency.Record(
                    uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - began).count()));
                ++f.done;
            }
        });
    for (std::thread& t : threads)
        t.join();
    TLatencyHistogram all;
    ClientsSide side;
    QString error;
    // One failed client voids the whole side, as the remaining ones would have worked under a
    // lighter load than asked for.
    for (const auto& f : figures) {
        if (!f->error.empty())
            throw std::runtime_error("raw client: " + f->error);
        // The percentiles are taken from the merged histogram, since percentiles of single clients
        // cannot be averaged into one for the group.
        all.Merge(f->latency, error);
        side.transactions += f->done;
        side.retries += f->retries;
    }
    // The divisor is the configured time, not a measured one: 1500 transactions in 5 s give 300 a
    // second.
    side.perSecond = double(side.transactions) / o.seconds;
    side.p50Us = all.ValueAtPercentile(50);
    side.p99Us = all.ValueAtPercentile(99);
    return side;
}

// SQLite: a connection opened as the driver opens it, a SELECT on its own in the engine's autocommit, the
// read-write transaction between BEGIN and COMMIT.
class SqliteClient final : public RawClient {
public:
    SqliteClient(const QString& folder, bool write) : write_(write)
    {
        const QByteArray path = QDir(folder).filePath(db::SqliteConnection::fileName()).toUtf8();
        sqlite3* db = nullptr;
        // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new, empty database.
        // SQLITE_OPEN_NOMUTEX leaves out SQLite's own locking of the connection, which allows one
        // thread at a time to use it; here a client belongs to a single thread.
        const int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        // SQLite usually hands back a connection even when opening fails. Owning it before rc is
        // tested lets fail() read its message and gets it closed.
        db_.reset(db);
        if (rc != SQLITE_OK)
            fail();
        // SQLite retries a busy lock for up to 5000 ms before SQLITE_BUSY comes back. It may give
        // up at once where waiting could not help, so conflicts need not be slow.
        sqlite3_busy_timeout(db, 5000);
        // Plain result codes are required by the comparisons in done() and readOne(): with
        // extended codes a stale snapshot would come back as 517 rather than SQLITE_BUSY, which is
        // 5, and would be raised as an error.
        sqlite3_extended_result_codes(db, 0);
        read_ = prepare(kReadSql);
        if (write_) {
            update_ = prepare(kUpdateSql);
            insert_ = prepare(kInsertSql);
            begin_ = prepare("BEGIN");
            commit_ = prepare("COMMIT");
            rollback_ = prepare("ROLLBACK");
        }
    }

    bool transaction(std::mt19937_64& random) override
    {
        if (!write_)
            return readOne(random);
        // A plain BEGIN takes no lock yet. The SELECT then takes a read lock and the UPDATE asks
        // for the write lock, which is where clients that run at the same time get in each other's
        // way.
        if (!done(begin_.get()))
            return conflict();
        if (!readOne(random))
            return conflict();
        sqlite3_stmt* u = update_.get();
        sqlite3_bind_int(u, 1, std::uniform_int_distribution<int>(1, 100)(random));
        sqlite3_bind_int(u, 2, randomKey(random));
        // ItemNo is 1 because PrepareClientsTables gives each order that one item.
        sqlite3_bind_int(u, 3, 1);
        if (!done(u))
            return conflict();
        sqlite3_stmt* i = insert_.get();
        char stamp[32];
        const int n = db::formatDateTimeText(QDateTime::currentDateTime(), stamp);
        sqlite3_bind_text(i, 1, kClientText, -1, SQLITE_STATIC);
        // SQLite must copy the stamp, because it is a local buffer and the binding outlasts this
        // call. The client text is a constant, so SQLITE_STATIC lets SQLite keep the pointer.
        sqlite3_bind_text(i, 2, stamp, n, SQLITE_TRANSIENT);
        // COMMIT can find the database busy as well. The transaction then stays open, and
        // conflict() has to roll it back before the next attempt can begin.
        if (!done(i) || !done(commit_.get()))
            return conflict();
        return true;
    }

private:
    [[noreturn]] void fail() { throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db_.get())); }

    db::sqlite::StatementHandle prepare(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_.get(), sql, -1, &st, nullptr) != SQLITE_OK)
            fail();
        return db::sqlite::StatementHandle(st);
    }

    // Steps a statement to its end and resets it: false at a conflict, raising at any other error.
    bool done(sqlite3_stmt* st)
    {
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        // The reset comes before the outcome is judged, so a statement that failed also gives up
        // its locks and can be bound and run again. The result of the last step is already in rc.
        sqlite3_reset(st);
        if (rc == SQLITE_DONE)
            return true;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            return false;
        fail();
    }

    // Rolls back if a transaction is open and returns false, so that callers can pass its result
    // straight on.
    bool conflict()
    {
        // Autocommit is on when no transaction is open, either because BEGIN itself failed or
        // because SQLite has rolled back by itself. A ROLLBACK would then be an error, which
        // done() would raise.
        if (!sqlite3_get_autocommit(db_.get()))
            done(rollback_.get());
        return false;
    }

    // Every column of the row decoded, as the driver hands it over.
    bool readOne(std::mt19937_64& random)
    {
        sqlite3_stmt* st = read_.get();
        sqlite3_bind_int(st, 1, randomKey(random));
        const int cols = sqlite3_column_count(st);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            for (int c = 0; c < cols; ++c)
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    sink_ += sqlite3_column_int64(st, c);
                    break;
                case SQLITE_FLOAT:
                    sink_ += int64_t(sqlite3_column_double(st, c));
                    break;
                case SQLITE_TEXT:
                    // An empty text still points to its ending zero byte, so its first byte can be
                    // read.
                    sink_ += *sqlite3_column_text(st, c) + sqlite3_column_bytes(st, c);
                    break;
                // NULL and BLOB columns add nothing to the sum.
                default:
                    break;
                }
        sqlite3_reset(st);
        if (rc == SQLITE_DONE)
            return true;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            return false;
        fail();
    }

    const bool write_;
    // Members are destroyed in reverse order, so the statements declared below are finalized
    // before the connection closes. SQLite's plain close refuses while statements remain.
    db::sqlite::DatabaseHandle db_;
    db::sqlite::StatementHandle read_, update_, insert_, begin_, commit_, rollback_;
    int64_t sink_ = 0;
};

// Firebird: an attachment made as the driver makes it. A client of reads runs each SELECT in a read-only,
// read-committed transaction of its own, started before the cursor opens and committed once the row is
// read, as the driver runs a SELECT outside a transaction; a read-write client runs each of its
// transactions in a read-committed write transaction, with the driver's lock timeout.
class FirebirdClient final : public RawClient {
public:
    FirebirdClient(const QString& folder, bool write) : write_(write)
    {
        att_ = AttachRawFirebird(*status_, folder);
        check();
        IUtil* util = db::fb::master()->getUtilInterface();
        const db::fb::Disposable<IXpbBuilder> tpb(util->getXpbBuilder(status_.get(), IXpbBuilder::TPB, nullptr, 0));
        if (write) {
            tpb->insertTag(status_.get(), isc_tpb_write);
            tpb->insertTag(status_.get(), isc_tpb_read_committed);
            // With rec_version a read takes the newest committed version of a record that another
            // transaction is changing, instead of waiting for that transaction.
            tpb->insertTag(status_.get(), isc_tpb_rec_version);
            tpb->insertTag(status_.get(), isc_tpb_wait);
            // A blocked update waits at most 10 seconds for the other transaction and then fails.
            tpb->insertInt(status_.get(), isc_tpb_lock_timeout, 10);
        } else {
            tpb->insertTag(status_.get(), isc_tpb_read);
            tpb->insertTag(status_.get(), isc_tpb_read_committed);
            tpb->insertTag(status_.get(), isc_tpb_rec_version);
        }
        const unsigned char* t = tpb->getBuffer(status_.get());
        // The builder is disposed of when the constructor ends, so its bytes are copied; start()
        // passes them for every transaction of this client.
        tpb_.assign(t, t + tpb->getBufferLength(status_.get()));
        check();
        // Preparing a statement needs a transaction, but the statement outlives it. This one is
        // committed right after and the statements are run in later ones.
        Transaction tx = start();
        read_ = prepare(tx.get(), kReadSql);
        if (write) {
            update_ = prepare(tx.get(), kUpdateSql);
            insert_ = prepare(tx.get(), kInsertSql);
        }
        commit(std::move(tx));
    }

    bool transaction(std::mt19937_64& random) override
    {
        // This branch catches nothing, so an error in a read leaves the method as an exception and
        // ends the client instead of counting as a conflict.
        if (!write_) {
            Transaction tx = start();
            readOne(tx.get(), random);
            commit(std::move(tx));
            return true;
        }
        // The transaction starts outside the try block, so a failure to start it is not taken for
        // a conflict and run again.
        Transaction tx = start();
        try {
            readOne(tx.get(), random);
            setInt(update_, 0, std::uniform_int_distribution<int>(1, 100)(random));
            setInt(update_, 1, randomKey(random));
            setInt(update_, 2, 1);
            update_.stmt->execute(status_.get(), tx.get(), update_.in.get(), update_.inData(), nullptr, nullptr);
            check();
            setText(insert_, 0, kClientText);
            setStamp(insert_, 1, QDateTime::currentDateTime());
            insert_.stmt->execute(status_.get(), tx.get(), insert_.in.get(), insert_.inData(), nullptr, nullptr);
            check();
            commit(std::move(tx));
            return true;
        } catch (const EDatabaseError& e) {
            // Of the database errors, just those marked as conflicts ask for another attempt; the
            // rest go on with their message and end the client.
            if (e.Kind == TDbErrorKind::Conflict)
                return false; // the transaction's owner rolls it back
            throw std::runtime_error(e.Message.toStdString());
        }
    }

private:
    using Transaction = db::fb::Handle<ITransaction>;

    // A statement with its message buffers. The buffers are made of 64-bit words so that they are
    // aligned for 8-byte values, and the layout of the output columns is kept here so that reading
    // a row need not ask the metadata again.
    struct Prepared {
        db::fb::Handle<IStatement> stmt;
        db::fb::Ref<IMessageMetadata> in, out;
        std::vector<uint64_t> inBuf, outBuf;
        std::vector<unsigned> types, offsets, nulls;
        unsigned char* inData() { return reinterpret_cast<unsigned char*>(inBuf.data()); }
        unsigned char* outData() { return reinterpret_cast<unsigned char*>(outBuf.data()); }
    };

    // Firebird's calls report failure through status_ and do not throw, so check() has to follow a
    // call before its result is relied on.
    void check()
    {
        if (db::fb::failed(*status_))
            throw db::fb::error(status_.get());
    }

    Transaction start()
    {
        Transaction tx(att_->startTransaction(status_.get(), unsigned(tpb_.size()), tpb_.data()));
        if (db::fb::failed(*status_)) {
            // After a failed start there is no transaction for the handle to end, so it lets go
            // before check() throws.
            tx.release();
            check();
        }
        return tx;
    }

    // Takes the handle over. A successful commit frees Firebird's transaction object, so the
    // handle must release it without touching it again; if check() throws first, the handle still
    // owns the transaction and ends it.
    void commit(Transaction tx)
    {
        tx->commit(status_.get());
        check();
        tx.release();
    }

    Prepared prepare(ITransaction* tx, const char* sql)
    {
        Prepared p;
        // Length 0 means that the text ends at its zero byte, and 3 is the SQL dialect.
        // Prefetching brings the metadata along with the reply, which saves asking the server for
        // it afterwards.
        p.stmt.reset(att_->prepare(status_.get(), tx, 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA));
        check();
        p.in.reset(p.stmt->getInputMetadata(status_.get()));
        p.out.reset(p.stmt->getOutputMetadata(status_.get()));
        check();
        // The message length is rounded up to whole 8-byte words: 20 bytes need (20 + 7) / 8 = 3
        // words, or 24 bytes.
        p.inBuf.assign((p.in->getMessageLength(status_.get()) + 7) / 8, 0);
        p.outBuf.assign((p.out->getMessageLength(status_.get()) + 7) / 8, 0);
        // Zero in the two-byte indicator says that a value is present. It is set once here, as the
        // setters write just the value and no parameter is ever null.
        for (unsigned i = 0; i < p.in->getCount(status_.get()); ++i)
            std::memset(p.inData() + p.in->getNullOffset(status_.get(), i), 0, 2);
        for (unsigned c = 0; c < p.out->getCount(status_.get()); ++c) {
            // The lowest bit of a Firebird type says that the column may be null. Clearing it lets
            // one case serve both forms: 449 becomes 448, SQL_VARYING.
            p.types.push_back(p.out->getType(status_.get(), c) & ~1u);
            p.offsets.push_back(p.out->getOffset(status_.get(), c));
            p.nulls.push_back(p.out->getNullOffset(status_.get(), c));
        }
        check();
        return p;
    }

    // Parameters count from 0 here, while SQLite's count from 1. Four bytes are written, so the
    // parameter must be one that Firebird describes as a 32-bit integer.
    void setInt(Prepared& p, unsigned i, int value)
    {
        const int32_t v = value;
        std::memcpy(p.inData() + p.in->getOffset(status_.get(), i), &v, 4);
    }

    // A VARCHAR travels as a two-byte length followed by the text without an ending zero: the 17
    // characters of kClientText take 19 bytes. The text has to fit the column's declared length,
    // as it is not measured against it here.
    void setText(Prepared& p, unsigned i, const char* text)
    {
        const uint16_t n = uint16_t(std::strlen(text));
        unsigned char* at = p.inData() + p.in->getOffset(status_.get(), i);
        std::memcpy(at, &n, 2);
        std::memcpy(at + 2, text, n);
    }

    void setStamp(Prepared& p, unsigned i, const QDateTime& now)
    {
        ISC_TIMESTAMP ts;
        // The Julian day number and the milliseconds since midnight are turned into Firebird's own
        // date and time fields.
        db::fb::toTimestamp(now.date().toJulianDay(), now.time().msecsSinceStartOfDay(), ts);
        std::memcpy(p.inData() + p.in->getOffset(status_.get(), i), &ts, sizeof ts);
    }

    // Every column of the row decoded, as the driver hands it over.
    void readOne(ITransaction* tx, std::mt19937_64& random)
    {
        Prepared& p = read_;
        setInt(p, 0, randomKey(random));
        db::fb::Handle<IResultSet> cursor(
            p.stmt->openCursor(status_.get(), tx, p.in.get(), p.inData(), p.out.get(), 0));
        if (db::fb::failed(*status_)) {
            // As in start(), a cursor that failed to open is not the handle's to close.
            cursor.release();
            check();
        }
        const unsigned char* buf = p.outData();
        // The loop ends at the last row and at an error alike; the check() after it tells the two
        // apart.
        while (cursor->fetchNext(status_.get(), p.outData()) == IStatus::RESULT_OK)
            for (size_t c = 0; c < p.types.size(); ++c) {
                // A nonzero indicator marks a null, whose value bytes mean nothing and are passed
                // over.
                if (*reinterpret_cast<const int16_t*>(buf + p.nulls[c]))
                    continue;
                const unsigned char* v = buf + p.offsets[c];
                switch (p.types[c]) {
                case SQL_VARYING: {
                    uint16_t n;
                    std::memcpy(&n, v, 2);
                    // The text goes into a member, so its memory is used again from row to row.
                    text_.assign(reinterpret_cast<const char*>(v + 2), n);
                    break;
                }
                case SQL_LONG: {
                    int32_t x;
                    std::memcpy(&x, v, 4);
                    sink_ += x;
                    break;
                }
                case SQL_DOUBLE: {
                    double x;
                    std::memcpy(&x, v, 8);
                    sink_ += int64_t(x);
                    break;
                }
                default:
                    // The columns PrepareClientsTables gives Table1 are covered by the cases
                    // above. Another type raises an error, because skipping it would make the raw
                    // side do less work than the row calls for.
                    throw std::runtime_error("raw firebird client: a column of type " + std::to_string(p.types[c]));
                }
            }
        check();
        // A successful close frees the cursor object, so the handle releases it afterwards, as
        // with a committed transaction.
        cursor->close(status_.get());
        check();
        cursor.release();
    }

    const bool write_;
    db::fb::Status status_;
    // Declared before the statements so that it is destroyed after them: they are freed while the
    // attachment is still there.
    db::fb::Handle<IAttachment> att_;
    std::vector<unsigned char> tpb_;
    Prepared read_, update_, insert_;
    std::string text_;
    int64_t sink_ = 0;
};

// pgbench on the private server: a script of the same statements, prepared, its random keys drawn by
// \set, on as many threads as it has clients unless told otherwise (the test's clients are a thread each;
// two threads serving sixteen clients bound pgbench's throughput, not the server's); a warm-up run first,
// then the counted run with a log of every transaction's latency.
ClientsSide runPgbench(bool write, int clients, const ClientsBenchOptions& o)
{
    auto server = db::PgLocalServer::acquire(PostgresTestFolder());
    const db::PgConnectionParams params = server->connectionParams();
    std::map<QByteArray, QByteArray> p(params.begin(), params.end());
    // The script and the logs are written here and go with the folder when the function returns.
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("clients.sql"));
    {
        // The file lives in a block of its own, so it is closed and fully written before pgbench
        // reads it.
        QFile f(script);
        QByteArray text = "\\set id random(1, " + QByteArray::number(kRows) + ")\n";
        // The SELECT and the UPDATE draw separate keys, as the other raw clients do, so a
        // transaction seldom updates the order it has just read.
        if (write)
            text += "\\set k random(1, " + QByteArray::number(kRows)
                    + ")\n\\set qty random(1, 100)\nBEGIN;\nSELECT * FROM Table1 WHERE OrderNo = :id;\n"
                      "UPDATE Table2 SET Qty = :qty WHERE OrderNo = :k AND ItemNo = 1;\n"
                      "INSERT INTO ATable (SField1, TLastUpdate) VALUES ('"
                    + QByteArray(kClientText) + "', LOCALTIMESTAMP);\nEND;\n";
        else
            text += "SELECT * FROM Table1 WHERE OrderNo = :id;\n";
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            throw std::runtime_error("pgbench: cannot write its script");
    }
    const QString program = QStringLiteral("/usr/lib/postgresql/15/bin/pgbench");
    // The option -n skips the vacuum of pgbench's standard tables, which this script does not use.
    // For 16 clients, -j is 16 when pgbenchThreads is 0, 2 when it is 2, and 16 again when it is
    // 40.
    const QStringList common = {QStringLiteral("-n"),
                                QStringLiteral("-h"),
                                QString::fromLocal8Bit(p["host"]),
                                QStringLiteral("-p"),
                                QString::fromLocal8Bit(p["port"]),
                                QStringLiteral("-U"),
                                QString::fromLocal8Bit(p["user"]),
                                QStringLiteral("-M"),
                                QStringLiteral("prepared"),
                                QStringLiteral("-c"),
                                QString::number(clients),
                                QStringLiteral("-j"),
                                QString::number(o.pgbenchThreads > 0 ? std::min(o.pgbenchThreads, clients) : clients),
                                QStringLiteral("-f"),
                                script};
    // Runs pgbench with the common options and returns its output; the database name has to come
    // last. Logs are asked for by the counted run alone, so the warm-up leaves none to be read
    // below.
    auto run = [&](const QStringList& more) {
        QProcess pg;
        pg.setProcessChannelMode(QProcess::MergedChannels);
        pg.setWorkingDirectory(dir.path());
        pg.start(program, common + more + QStringList{QStringLiteral("postgres")});
        if (!pg.waitForStarted(30000))
            throw std::runtime_error("pgbench: cannot start " + program.toStdString());
        pg.waitForFinished(-1);
        const QByteArray out = pg.readAll();
        if (pg.exitStatus() != QProcess::NormalExit || pg.exitCode() != 0)
            throw std::runtime_error("pgbench failed: " + out.left(2000).toStdString());
        return QString::fromLocal8Bit(out);
    };
    // pgbench refuses a duration of 0, so a warm-up of 0 means no run at all.
    if (o.warmup > 0)
        run({QStringLiteral("-T"), QString::number(o.warmup)});
    const QString out = run({QStringLiteral("-T"), QString::number(o.seconds), QStringLiteral("-l"),
                             QStringLiteral("--log-prefix=") + dir.filePath(QStringLiteral("log"))});
    ClientsSide side;
    // The throughput is the figure that leaves out the time for connecting: "tps = 812.5 (without
    // initial connection time)" gives 812.5. A pgbench that words the line differently ends in the
    // error below.
    const QRegularExpressionMatch tps =
        QRegularExpression(QStringLiteral("tps = ([0-9.]+) \\(without initial connection time\\)")).match(out);
    if (!tps.hasMatch())
        throw std::runtime_error("pgbench: no tps in its output: " + out.left(2000).toStdString());
    side.perSecond = tps.captured(1).toDouble();
    // Each line of the logs: client, transaction, its latency in microseconds, script, epoch, microseconds.
    TLatencyHistogram latency;
    // With several threads pgbench writes a log for each of them, so the pattern gathers them all
    // into one histogram.
    for (const QString& name : QDir(dir.path()).entryList({QStringLiteral("log.*")}, QDir::Files)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("pgbench: cannot read its log");
        while (!f.atEnd()) {
            const QList<QByteArray> fields = f.readLine().split(' ');
            // A line with fewer than three fields has no latency and is passed over.
            if (fields.size() >= 3)
                latency.Record(fields[2].toULongLong());
        }
    }
    // The number of transactions is the number of latencies read from the logs, while the
    // throughput above is pgbench's own figure.
    side.transactions = int64_t(latency.Count());
    side.p50Us = latency.ValueAtPercentile(50);
    side.p99Us = latency.ValueAtPercentile(99);
    return side;
}

void exec(db::Connection& conn, const QString& sql)
{
    std::unique_ptr<db::Statement> st = conn.prepare(db::parseSql(sql));
    st->execute();
    st->reset();
}

// Microseconds written as milliseconds with three decimals: 1234 gives 1.234.
QString ms(uint64_t us) { return QString::number(double(us) / 1000.0, 'f', 3); }

} // namespace

ClientsBenchOptions& ClientsOptions()
{
    static ClientsBenchOptions options;
    return options;
}

// Returns false for an argument that is not one of these options, so the caller can deal with it.
// Text that is not a number reads as 0 and is then raised to the lowest value allowed, so
// --clients-seconds=x means 1 second.
bool ParseClientsOption(const QString& arg)
{
    ClientsBenchOptions& o = ClientsOptions();
    if (arg.startsWith(QLatin1String("--clients-seconds=")))
        o.seconds = std::max(1, arg.mid(18).toInt());
    else if (arg.startsWith(QLatin1String("--clients-warmup=")))
        o.warmup = std::max(0, arg.mid(17).toInt());
    else if (arg.startsWith(QLatin1String("--clients-rounds=")))
        o.rounds = std::max(1, arg.mid(17).toInt());
    else if (arg.startsWith(QLatin1String("--clients-pgbench-threads=")))
        o.pgbenchThreads = std::max(0, arg.mid(26).toInt());
    else if (arg.startsWith(QLatin1String("--clients-counts="))) {
        o.counts.clear();
        // The given list replaces the former one, each entry held between 1 and 256: "4,300,x"
        // gives 4, 256 and 1.
        for (const QString& n : arg.mid(17).split(u','))
            o.counts.push_back(std::clamp(n.toInt(), 1, 256));
    } else if (arg == QLatin1String("--clients-quick")) {
        // The quick settings overwrite what earlier arguments set and are overwritten by later
        // ones; the number of rounds stays as it is.
        o.seconds = 1;
        o.warmup = 0;
        o.counts = {1, 4};
    } else
        return false;
    return true;
}

bool IsClientsWorkload(const QString& workload)
{
    return workload == QLatin1String("clients-read") || workload == QLatin1String("clients-read-write");
}

// Makes the tables anew and returns the folder the engine settled on, which the layer's clients
// and the raw SQLite and Firebird clients connect to. Its own connection is closed on return,
// before the first client opens one.
QString PrepareClientsTables(const EngineContext& engine, const QString& folder)
{
    std::unique_ptr<TEngineBackEnd> backEnd = engine.open(folder);
    db::Connection& conn = backEnd->DatabaseComponent()->Connection();
    for (const char* table : {"ATable", "Table1", "Table2"}) {
        // The drops run before the transaction begins and each has its own try block, so a missing
        // table does not stop the others from being dropped.
        try {
            exec(conn, QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
        } catch (const EDatabaseError&) {
            // not there yet
        }
    }
    exec(conn, engine.createATable());
    exec(conn, QStringLiteral("CREATE TABLE Table1 (OrderNo INTEGER NOT NULL PRIMARY KEY, CustNo INTEGER NOT NULL, "
                              "ShipVia VARCHAR(20), ItemsTotal DOUBLE PRECISION)"));
    exec(conn, QStringLiteral("CREATE TABLE Table2 (OrderNo INTEGER NOT NULL, ItemNo INTEGER NOT NULL, Qty INTEGER "
                              "NOT NULL, PRIMARY KEY (OrderNo, ItemNo))"));
    // The 20000 inserts share one transaction, which spares a commit for each row.
    conn.begin();
    std::unique_ptr<db::Statement> one = conn.prepare(db::parseSql(
        QStringLiteral("INSERT INTO Table1 (OrderNo, CustNo, ShipVia, ItemsTotal) VALUES (:o, :c, :s, :t)")));
    std::unique_ptr<db::Statement> two =
        conn.prepare(db::parseSql(QStringLiteral("INSERT INTO Table2 (OrderNo, ItemNo, Qty) VALUES (:o, 1, 0)")));
    for (int i = 1; i <= kRows; ++i) {
        // Values are bound by position from 0, in the order of the named parameters. Row 1000 gets
        // CustNo 1000 % 997 = 3 and ItemsTotal 1250.
        one->bind(0, QVariant(i));
        one->bind(1, QVariant(i % 997));
        one->bind(2, QVariant(QStringLiteral("UPS")));
        one->bind(3, QVariant(i * 1.25));
        one->execute();
        one->reset();
        two->bind(0, QVariant(i));
        two->execute();
        two->reset();
    }
    // Both statements are gone before the commit, so neither is left open on the connection when
    // the transaction ends.
    one.reset();
    two.reset();
    conn.commit();
    return backEnd->EngineSettings().folder;
}

ClientsSide RunLayerClients(const EngineContext& engine, const QString& clientFolder, bool write, int clients,
                            const ClientsBenchOptions& options)
{
    TClientsOptions o;
    o.Clients = clients;
    o.DurationSeconds = options.seconds;
    o.WarmupSeconds = options.warmup;
    o.Workload = write ? TClientsWorkload::ReadWrite : TClientsWorkload::Read;
    // The same limit as in runThreads, so that neither side gives up on a conflict sooner than the
    // other.
    o.RetryLimit = kRetryLimit;
    o.Seed = 1;
    const TEngineDescriptor* d = engine.engine;
    // Each call makes and connects a new back end, so clients do not share a connection. The
    // captures are copies and do not depend on this function's variables.
    o.OpenClient = [d, clientFolder] {
        std::unique_ptr<TEngineBackEnd> client = d->Create();
        client->Connect(clientFolder);
        return client;
    };
    const TClientsResult r = RunClients(o);
    // An error in one client voids the run, as it does on the raw side.
    if (!r.FirstError().isEmpty())
        throw std::runtime_error("layer clients: " + r.FirstError().toStdString());
    ClientsSide side;
    side.perSecond = r.PerSecondAverage();
    side.p50Us = r.Latency.ValueAtPercentile(50);
    side.p99Us = r.Latency.ValueAtPercentile(99);
    side.transactions = r.Transactions();
    side.retries = r.Retries();
    return side;
}

ClientsSide RunRawClients(const EngineContext& engine, const QString& clientFolder, bool write, int clients,
                          const ClientsBenchOptions& options)
{
    // pgbench finds its server by itself, so clientFolder plays no part for PostgreSQL.
    if (engine.id == "postgres")
        return runPgbench(write, clients, options);
    std::vector<std::unique_ptr<RawClient>> raw;
    for (int i = 0; i < clients; ++i) {
        // An engine that is neither PostgreSQL nor SQLite is taken for Firebird. The clients
        // connect one after another here, before runThreads starts its clock.
        if (engine.id == "sqlite")
            raw.push_back(std::make_unique<SqliteClient>(clientFolder, write));
        else
            raw.push_back(std::make_unique<FirebirdClient>(clientFolder, write));
    }
    return runThreads(raw, options);
}

void PrintClientsLines(const EngineContext& engine, const QString& workload, const QString& folder)
{
    const ClientsBenchOptions& o = ClientsOptions();
    const bool write = workload == QLatin1String("clients-read-write");
    const QString clientFolder = PrepareClientsTables(engine, folder + QStringLiteral("-clients"));
    // Works on a copy, so the caller's vector keeps its order. An even count averages the middle
    // two: 1, 2, 4 and 8 give 3. An empty vector gives 0.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    };
    for (int n : o.counts) {
        // Rounds of both sides back to back, taking turns at going first: a disk whose syncs slow down for
        // a while under another tenant's writes then slows both sides of a round alike.
        std::vector<double> layerTps, rawTps, ratios, layerP50, layerP99, rawP50, rawP99;
        int64_t layerRetries = 0, rawRetries = 0;
        for (int round = 0; round < o.rounds; ++round) {
            // The client count takes part in the choice, so the side that goes first also changes
            // between odd and even counts: with 4 clients round 0 starts with the layer, with 1
            // client it starts with the raw side.
            const bool layerFirst = (n + round) % 2 == 0;
            // One flag picks both the variable and the call, so a result lands in the variable of
            // its own side. The second statement starts after the first has finished, so the two
            // sides do not compete for the machine.
            ClientsSide layer, raw;
            (layerFirst ? layer : raw) = layerFirst ? RunLayerClients(engine, clientFolder, write, n, o)
                                                    : RunRawClients(engine, clientFolder, write, n, o);
            (layerFirst ? raw : layer) = layerFirst ? RunRawClients(engine, clientFolder, write, n, o)
                                                    : RunLayerClients(engine, clientFolder, write, n, o);
            layerTps.push_back(layer.perSecond);
            rawTps.push_back(raw.perSecond);
            // The ratio is formed within a round, whose two runs met similar conditions. A raw
            // side without throughput gives 0 rather than a division by zero.
            ratios.push_back(raw.perSecond > 0 ? layer.perSecond / raw.perSecond : 0);
            layerP50.push_back(double(layer.p50Us));
            layerP99.push_back(double(layer.p99Us));
            rawP50.push_back(double(raw.p50Us));
            rawP99.push_back(double(raw.p99Us));
            layerRetries += layer.retries;
            rawRetries += raw.retries;
        }
        // The median of the rounds' ratios, which can differ from the ratio of the two median
        // throughputs printed beside it.
        const double ratio = median(ratios);
        // Retries are sums over the rounds, the other figures medians, with the lowest and highest
        // ratio as the spread. A ratio above 1 / 0.90, about 1.11, is marked suspect, since the
        // layer should hardly outrun the raw calls: 1.10 passes and 1.12 is marked.
        std::printf(
            "%s %s clients=%d layer_tps=%.0f raw_tps=%.0f ratio=%.2f spread=%.2f..%.2f layer_p50_ms=%s "
            "layer_p99_ms=%s raw_p50_ms=%s raw_p99_ms=%s retries=%lld/%lld%s\n",
            engine.id.c_str(), workload.toUtf8().constData(), n, median(layerTps), median(rawTps), ratio,
            *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
            ms(uint64_t(median(layerP50))).toUtf8().constData(), ms(uint64_t(median(layerP99))).toUtf8().constData(),
            ms(uint64_t(median(rawP50))).toUtf8().constData(), ms(uint64_t(median(rawP99))).toUtf8().constData(),
            (long long)layerRetries, (long long)rawRetries, ratio > 1 / 0.90 ? " suspect" : "");
        std::fflush(stdout);
    }
}
