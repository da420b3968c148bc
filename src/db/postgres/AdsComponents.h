#pragma once
// The Advantage slot's components, on PostgreSQL: the connection (a database folder served by its own
// private server, or a folder whose connection file names a remote server) and the query.
#include "db/DataSet.h"
#include "db/Database.h"

#include <memory>
#include <vector>

namespace db {
class PgLocalServer;
class PostgresConnection;
} // namespace db

enum TAdsServerType : unsigned { stADS_REMOTE = 1, stADS_LOCAL = 2, stADS_AIS = 4 };
using TAdsServerTypes = unsigned; // a set of TAdsServerType

class TAdsConnection : public TCustomDatabase {
public:
    explicit TAdsConnection(TComponent* owner = nullptr) : TCustomDatabase(owner) {}
    ~TAdsConnection() override;

    TAdsServerTypes AdsServerTypes = stADS_REMOTE | stADS_LOCAL;
    // The database folder. It is served by a private local server unless it holds a connection file.
    QString ConnectPath;

    bool IsConnected() const { return Connected(); }
    // false drops the client connection only (a local server keeps running); true connects to ConnectPath.
    void SetIsConnected(bool connected);

    // "Local", "Remote", or empty when not connected.
    QString GetConnectionType() const;

    void BeginTransaction() { StartTransaction(); }
    bool TransactionActive() const { return InTransaction(); }

    // Drops a connection whose link to the server was lost, so that the next statement connects anew.
    void ReconnectIfLost();

    // The server's host as the connection reached it ("host:port"; a socket's folder for a Unix socket)
    // and the database's name there; empty when not connected.
    QString ServerHost() const;
    QString ServerDatabase() const;
    // How the link to the server is protected ("not encrypted", "encrypted: TLSv1.3, ...", see
    // db::PostgresConnection::encryption), and libpq's sslmode the connection was made with ("prefer" when
    // the connection file names none); empty when not connected.
    QString Encryption() const;
    QString SslMode() const;

    // The local server of the current folder; nullptr on a remote connection or before the first connect.
    db::PgLocalServer* LocalServer() const { return current_.get(); }

protected:
    std::unique_ptr<db::Connection> OpenConnection() override;

private:
    std::unique_ptr<db::Connection> openLocal();
    std::unique_ptr<db::Connection> openRemote();

    enum class Kind { Local, Remote } kind_ = Kind::Local;
    db::PostgresConnection* driver_ = nullptr; // the open connection, seen as what it is
    std::shared_ptr<db::PgLocalServer> current_;
    // Every local server this connection started: they keep running while it lives, so that moving
    // between folders does not restart them.
    std::vector<std::shared_ptr<db::PgLocalServer>> servers_;
};

class TAdsQuery : public TDataSet {
public:
    explicit TAdsQuery(TComponent* owner = nullptr) : TDataSet(owner) {}

    // The connection's component Name; the query works on the connection it was given of that name.
    QString DatabaseName;
    TAdsConnection* AdsConnection = nullptr;

    TCustomDatabase& Database() override;
    db::SqlDialect Dialect() const override { return db::SqlDialect::PostgreSql; }

protected:
    // A statement on a dropped connection connects again first.
    void BeforeStatement() override;
};
