#include "RawScript.h"

#include "RawFirebirdSession.h"
#include "RawPostgresSession.h"
#include "db/firebird/FirebirdApi.h"
#include "db/firebird/FirebirdDriver.h"
#include "db/postgres/server/PgLocalServer.h"
#include "db/sqlite/SqliteDriver.h"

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
    ~RawSqliteScript() override { sqlite3_close_v2(db_); }

    bool tableExists(const QByteArray& table) override
    {
        sqlite3_stmt* st = nullptr;
        const bool ok = sqlite3_prepare_v2(db_, selectAll(table).constData(), -1, &st, nullptr) == SQLITE_OK;
        sqlite3_finalize(st);
        return ok && st;
    }
    void execute(const QByteArray& sql) override
    {
        if (sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    void begin() override { execute("BEGIN"); }
    void commit() override { execute("COMMIT"); }
    void reconnect() override
    {
        sqlite3_close_v2(db_);
        open();
    }

private:
    void open()
    {
        // As the driver opens it: no mutex of the library's own (one thread uses the connection).
        if (sqlite3_open_v2(path_.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr)
            != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        sqlite3_busy_timeout(db_, 5000);
        sqlite3_extended_result_codes(db_, 0);
    }
    QByteArray path_;
    sqlite3* db_ = nullptr;
};

// ---- Firebird: IAttachment::execute prepares, runs and frees a statement in one call ----

using namespace Firebird;

class RawFirebirdScript final : public RawScript {
public:
    explicit RawFirebirdScript(const QString& folder) : folder_(folder), status_(db::fb::master()->getStatus())
    {
        tpb_ = RawFirebirdTpb(status_);
        check();
        attach();
    }
    ~RawFirebirdScript() override
    {
        detach();
        status_.dispose();
    }

    bool tableExists(const QByteArray& table) override
    {
        ITransaction* tx = start();
        IStatement* st = att_->prepare(&status_, tx, 0, selectAll(table).constData(), 3, 0);
        const bool ok = !db::fb::failed(status_) && st;
        if (st)
            st->free(&status_);
        tx->commit(&status_);
        check();
        return ok;
    }
    void execute(const QByteArray& sql) override
    {
        ITransaction* own = tx_ ? nullptr : start();
        att_->execute(&status_, tx_ ? tx_ : own, 0, sql.constData(), 3, nullptr, nullptr, nullptr, nullptr);
        if (db::fb::failed(status_)) {
            const std::string message = db::fb::statusText(&status_).toStdString();
            if (own)
                own->rollback(&status_);
            throw std::runtime_error(message);
        }
        if (own) {
            own->commit(&status_);
            check();
        }
    }
    void begin() override { tx_ = start(); }
    void commit() override
    {
        ITransaction* tx = tx_;
        tx_ = nullptr;
        tx->commit(&status_);
        check();
    }
    void reconnect() override
    {
        detach();
        attach();
    }

private:
    void attach()
    {
        att_ = AttachRawFirebird(status_, folder_);
        check();
    }
    void detach()
    {
        if (!att_)
            return;
        att_->detach(&status_);
        att_ = nullptr;
    }
    ITransaction* start()
    {
        ITransaction* tx = att_->startTransaction(&status_, unsigned(tpb_.size()), tpb_.data());
        check();
        return tx;
    }
    void check()
    {
        if (db::fb::failed(status_))
            throw std::runtime_error(db::fb::statusText(&status_).toStdString());
    }

    QString folder_;
    CheckStatusWrapper status_;
    std::vector<unsigned char> tpb_;
    IAttachment* att_ = nullptr;
    ITransaction* tx_ = nullptr;
};

// ---- PostgreSQL: PQexec sends a statement and waits for its result ----

class RawPostgresScript final : public RawScript {
public:
    explicit RawPostgresScript(const QString& folder) : server_(db::PgLocalServer::acquire(folder)) { connect(); }
    ~RawPostgresScript() override { PQfinish(conn_); }

    bool tableExists(const QByteArray& table) override
    {
        PGresult* res = PQprepare(conn_, "", selectAll(table).constData(), 0, nullptr);
        const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
        PQclear(res);
        return ok;
    }
    void execute(const QByteArray& sql) override
    {
        PGresult* res = PQexec(conn_, sql.constData());
        const ExecStatusType status = PQresultStatus(res);
        PQclear(res);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw std::runtime_error(PQerrorMessage(conn_));
    }
    void begin() override { execute("BEGIN"); }
    void commit() override { execute("COMMIT"); }
    void reconnect() override
    {
        PQfinish(conn_);
        connect();
    }

private:
    void connect() { conn_ = ConnectRawPostgres(*server_); }

    std::shared_ptr<db::PgLocalServer> server_;
    PGconn* conn_ = nullptr;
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
