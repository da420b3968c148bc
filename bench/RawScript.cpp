#include "RawScript.h"

#include "RawFirebirdSession.h"
#include "RawPostgresSession.h"
#include "db/firebird/FirebirdApi.h"
#include "db/firebird/FirebirdDriver.h"
#include "db/postgres/server/PgLocalServer.h"
#include "db/sqlite/SqliteDriver.h"
#include "db/sqlite/SqliteHandles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace {

QByteArray selectAll(const QByteArray& table) { return "select * from " + table; }

// ---- SQLite: sqlite3_exec runs a statement in one call ----

class RawSqliteScript final : public RawScript {
public:
    explicit RawSqliteScript(const QString& folder)
        : path_(QDir(folder).filePath(db::SqliteConnection::fileName()).toUtf8())
    {
        QDir().mkpath(folder);
        open();
    }

    bool tableExists(const QByteArray& table) override
    {
        sqlite3_stmt* st = nullptr;
        const bool ok = sqlite3_prepare_v2(db_.get(), selectAll(table).constData(), -1, &st, nullptr) == SQLITE_OK;
        const db::sqlite::StatementHandle statement(st);
        return ok && st;
    }
    void execute(const QByteArray& sql) override
    {
        if (sqlite3_exec(db_.get(), sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_.get()));
    }
    void begin() override { execute("BEGIN"); }
    void commit() override { execute("COMMIT"); }
    void reconnect() override
    {
        db_.reset();
        open();
    }

private:
    void open()
    {
        // As the driver opens it: no mutex of the library's own (one thread uses the connection). A
        // connection that fails to open is made all the same, and closed by its owner.
        sqlite3* db = nullptr;
        const int rc = sqlite3_open_v2(path_.constData(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        db_.reset(db);
        if (rc != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        sqlite3_busy_timeout(db, 5000);
        sqlite3_extended_result_codes(db, 0);
    }
    QByteArray path_;
    db::sqlite::DatabaseHandle db_;
};

// ---- Firebird: IAttachment::execute prepares, runs and frees a statement in one call ----

using namespace Firebird;

class RawFirebirdScript final : public RawScript {
public:
    explicit RawFirebirdScript(const QString& folder) : folder_(folder)
    {
        tpb_ = RawFirebirdTpb(*status_);
        check();
        attach();
    }

    bool tableExists(const QByteArray& table) override
    {
        Transaction tx = start();
        bool ok = false;
        {
            const db::fb::Handle<IStatement> st(
                att_->prepare(status_.get(), tx.get(), 0, selectAll(table).constData(), 3, 0));
            ok = !db::fb::failed(*status_) && st;
        } // freed before its transaction ends
        commitTransaction(std::move(tx));
        return ok;
    }
    void execute(const QByteArray& sql) override
    {
        Transaction own = tx_ ? nullptr : start();
        att_->execute(status_.get(), tx_ ? tx_.get() : own.get(), 0, sql.constData(), 3, nullptr, nullptr, nullptr,
                      nullptr);
        check(); // a statement of its own transaction fails with it rolled back by its owner
        if (own)
            commitTransaction(std::move(own));
    }
    void begin() override { tx_ = start(); }
    void commit() override { commitTransaction(std::move(tx_)); }
    void reconnect() override
    {
        att_.reset();
        attach();
    }

private:
    // A transaction rolls back when its owner goes before it was committed.
    using Transaction = db::fb::Handle<ITransaction>;

    void attach()
    {
        att_ = AttachRawFirebird(*status_, folder_);
        check();
    }
    Transaction start()
    {
        Transaction tx(att_->startTransaction(status_.get(), unsigned(tpb_.size()), tpb_.data()));
        check();
        return tx;
    }
    void commitTransaction(Transaction tx)
    {
        tx->commit(status_.get());
        check();
        tx.release(); // committed, and let go with it
    }
    void check()
    {
        if (db::fb::failed(*status_))
            throw std::runtime_error(db::fb::statusText(status_.get()).toStdString());
    }

    QString folder_;
    db::fb::Status status_;
    std::vector<unsigned char> tpb_;
    db::fb::Handle<IAttachment> att_; // detached when the script side goes
    Transaction tx_;                  // the batch's transaction between begin and commit
};

// ---- PostgreSQL: PQexec sends a statement and waits for its result ----

class RawPostgresScript final : public RawScript {
public:
    explicit RawPostgresScript(const QString& folder) : server_(db::PgLocalServer::acquire(folder)) { connect(); }

    bool tableExists(const QByteArray& table) override
    {
        const db::pg::ResultHandle res(PQprepare(conn_.get(), "", selectAll(table).constData(), 0, nullptr));
        return PQresultStatus(res.get()) == PGRES_COMMAND_OK;
    }
    void execute(const QByteArray& sql) override
    {
        const db::pg::ResultHandle res(PQexec(conn_.get(), sql.constData()));
        const ExecStatusType status = PQresultStatus(res.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw std::runtime_error(PQerrorMessage(conn_.get()));
    }
    void begin() override { execute("BEGIN"); }
    void commit() override { execute("COMMIT"); }
    void reconnect() override
    {
        conn_.reset();
        connect();
    }

private:
    void connect() { conn_ = ConnectRawPostgres(*server_); }

    std::shared_ptr<db::PgLocalServer> server_;
    db::pg::ConnectionHandle conn_;
};

} // namespace

std::unique_ptr<RawScript> OpenRawScript(const std::string& engineId, const QString& folder)
{
    if (engineId == "sqlite")
        return std::make_unique<RawSqliteScript>(folder);
    if (engineId == "firebird")
        return std::make_unique<RawFirebirdScript>(folder);
    if (engineId == "postgres")
        return std::make_unique<RawPostgresScript>(folder);
    return nullptr;
}
