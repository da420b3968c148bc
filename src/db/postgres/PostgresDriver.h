#pragma once
// The PostgreSQL driver, on libpq. A statement is sent in one call (parse, bind and execute together) the
// first time it runs and prepared on the server once it runs again; results are read row by row
// (single-row mode), so that a large result never sits in memory twice.
#include "db/DatabaseError.h"
#include "db/Driver.h"
#include "db/postgres/PgHandles.h"

#include <QByteArray>
#include <utility>
#include <vector>

namespace db {

class PostgresStatement;

// libpq connection keywords and their values, in order.
using PgConnectionParams = std::vector<std::pair<QByteArray, QByteArray>>;

// The keywords and values as the null-ended arrays that libpq's ...Params calls take; they point into the
// parameters, which must outlive them.
struct PgKeywordArrays {
    explicit PgKeywordArrays(const PgConnectionParams& params);
    std::vector<const char*> keys, values;
};

// The statement as the server takes it, written into out: UTF-8, each parameter's places as $1, $2 and
// so on.
void PgServerText(const ParsedSql& sql, QByteArray& out);

class PostgresConnection final : public Connection {
public:
    // Connects; raises EDatabaseError with libpq's reason (never holding a password).
    explicit PostgresConnection(const PgConnectionParams& params);
    ~PostgresConnection() override;

    // The version of the client library (libpq) the program runs on, e.g. "15.4".
    static QString libraryVersion();

    std::unique_ptr<Statement> prepare(const ParsedSql& sql) override;
    void begin() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    QStringList primaryKey(const QString& table) override;
    QString keyGenerator(const QString& table, const QString& column) override;
    std::vector<int64_t> takeKeys(const QString& generator, int count) override;
    QString engineDescription() override;
    // How the link to the server is protected, in a user's words: "encrypted: " and the TLS protocol and
    // cipher ("encrypted: TLSv1.3, TLS_AES_256_GCM_SHA384") or "GSSAPI"; "not encrypted: local socket" for
    // a Unix socket, whose data never leaves the machine; or "not encrypted".
    QString encryption() const;
    void interrupt() override;

    // True once the link to the server is lost: the connection cannot be used any more.
    bool broken() const;
    pg_conn* handle() const { return conn_.get(); }

    // The server's message for a failed result (primary message, then the detail), or the connection's
    // own message when there is no result.
    QString errorText(const pg_result* res) const;
    // Conflict for a serialization failure or a deadlock, by the result's SQLSTATE.
    static TDbErrorKind errorKind(const pg_result* res);
    // Raises the error of the result (null: the connection's own error).
    [[noreturn]] void raise(const pg_result* res) const;

    // Only one statement reads a result from the connection at a time: before any other command the
    // statement reading now takes the rest of its result into its own buffer.
    void setReader(PostgresStatement* st) { reader_ = st; }
    PostgresStatement* reader() const { return reader_; }
    void finishReader();
    QByteArray newStatementName();

private:
    friend class PostgresStatement;
    // The connect while another thread may cancel it (db/ConnectCancel.h); leaves conn_ as libpq left it.
    void connectWatched(const char* const* keys, const char* const* values, const PgConnectionParams& params);
    void exec(const char* sql);
    // The first column of every row a catalogue query returns, as text.
    QStringList texts(const char* sql, int count, const char* const* values);

    pg::ConnectionHandle conn_;
    pg::CancelHandle cancel_; // made once connected: a cancel request needs no use of conn_
    PostgresStatement* reader_ = nullptr;
    unsigned statementCount_ = 0;
    LiveStatements<PostgresStatement> statements_; // declared after conn_: orphaned before it finishes
};

} // namespace db
