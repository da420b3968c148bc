#pragma once
// The Firebird driver: one database file per folder, opened by the embedded engine inside the process
// (no server), on the engine's object-oriented client API. The connection and its transactions live here;
// a statement (FirebirdStatement) sends its values in an input message (FirebirdInput) and reads rows and
// blobs from an output message (FirebirdOutput); text goes as FirebirdText encodes it.
#include "db/Driver.h"
#include "db/firebird/FirebirdHandles.h"

#include <memory>
#include <vector>

namespace db {

class FirebirdStatement;

class FirebirdConnection final : public Connection {
public:
    // The transaction isolations the engine offers.
    enum class Isolation { ReadCommitted, Snapshot };

    // Opens the database file of the folder, creating the folder and the file when missing; raises
    // EDatabaseError with the engine's message.
    explicit FirebirdConnection(const QString& folder);
    ~FirebirdConnection() override;

    static QString fileName() { return QStringLiteral("tarnwick.fdb"); }
    // The client library the program runs on, e.g. "Firebird 3.0".
    static QString libraryVersion();

    std::unique_ptr<Statement> prepare(const ParsedSql& sql) override;
    void begin() override { begin(Isolation::ReadCommitted); }
    void begin(Isolation isolation);
    void commit() override;
    void rollback() override;
    bool inTransaction() const override { return tx_ != nullptr; }
    QStringList primaryKey(const QString& table) override;
    QString keyGenerator(const QString& table, const QString& column) override;
    std::vector<int64_t> takeKeys(const QString& generator, int count) override;
    QString engineDescription() override;
    // What the attachment tells of its database and engine without a query (the monitoring tables make a
    // snapshot of every attachment for it, and a query is prepared first): the page size in bytes, whether
    // writes are forced, the pages of its cache, the engine's version.
    struct DatabaseInfo {
        int pageSize = 0;
        bool forcedWrites = false;
        int pageBuffers = 0;
        QString version; // the engine's version, e.g. "3.0.11"; empty when the engine does not say
    };
    DatabaseInfo databaseInfo();
    void interrupt() override;
    void clearInterrupt() override;

private:
    friend class FirebirdStatement;
    using Transaction = fb::Handle<Firebird::ITransaction>;

    // A transaction of its own for work outside an open one: read-write read committed, or read-only
    // (for preparing and for reading blobs).
    Transaction startOwn(bool readOnly);
    // Ends such a transaction: commits it, or rolls it back (and then never raises).
    void endOwn(Transaction tx, bool commit);
    Transaction start(const std::vector<unsigned char>& tpb);
    void closeCursorsOf(Firebird::ITransaction* tx);
    QStringList texts(const QString& sql, const QStringList& params);
    // texts() of a look-up whose first parameter names a table, found whether or not it was quoted.
    QStringList tableTexts(const QString& sql, const QString& table, const QStringList& more);

    std::unique_ptr<fb::Status> status_; // made once the folder is known to be usable
    fb::Handle<Firebird::IAttachment> att_;
    Transaction tx_; // the open transaction begun by begin()
    std::vector<unsigned char> readCommittedTpb_, snapshotTpb_, readOnlyTpb_;
    LiveStatements<FirebirdStatement> statements_; // declared last: orphaned before the attachment goes
};

} // namespace db
