#pragma once
// The Firebird driver: one database file per folder, opened by the embedded engine inside the process
// (no server), on the engine's object-oriented client API.
#include "db/Driver.h"

#include <memory>
#include <vector>

namespace Firebird {
class IAttachment;
class ITransaction;
class CheckStatusWrapper;
} // namespace Firebird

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

private:
    friend class FirebirdStatement;

    // A transaction of its own for work outside an open one: read-write read committed, or read-only
    // (for preparing and for reading blobs).
    Firebird::ITransaction* startOwn(bool readOnly);
    // Ends such a transaction: commits it, or rolls it back (and then never raises).
    void endOwn(Firebird::ITransaction* tx, bool commit);
    Firebird::ITransaction* start(const std::vector<unsigned char>& tpb);
    void closeCursorsOf(Firebird::ITransaction* tx);
    QStringList texts(const QString& sql, const QStringList& params);
    // texts() of a look-up whose first parameter names a table, found whether or not it was quoted.
    QStringList tableTexts(const QString& sql, const QString& table, const QStringList& more);

    Firebird::IAttachment* att_ = nullptr;
    Firebird::ITransaction* tx_ = nullptr; // the open transaction begun by begin()
    struct StatusRelease {
        void operator()(Firebird::CheckStatusWrapper* status) const;
    };
    std::unique_ptr<Firebird::CheckStatusWrapper, StatusRelease> status_; // given back even when the connect fails
    std::vector<unsigned char> readCommittedTpb_, snapshotTpb_, readOnlyTpb_;
    std::vector<FirebirdStatement*> statements_; // live statements, released before the attachment goes
};

} // namespace db
