/*
 * Opens a database folder as a PostgreSQL connection and lets queries work on it. A folder with a
 * connection file leads to the remote server named there; one without gets a local server, which
 * is acquired, connected to and, if that fails, started again once. The caller of OpenConnection()
 * owns the connection object, while driver_ just points at it for the status methods. Queries find
 * their connection by name and have a broken one dropped before a statement.
 */
#include "db/postgres/AdsComponents.h"

#include "db/ConnectCancel.h"
#include "db/DatabaseError.h"
#include "db/postgres/PgConnectionFile.h"
#include "db/postgres/PostgresDriver.h"
#include "db/postgres/server/PgLocalServer.h"

#include <algorithm>
#include <cstring>
#include <libpq-fe.h>

TAdsConnection::~TAdsConnection()
{
    // The client goes before the servers it talks to.
    CloseConnection();
    // Another holder of the same server keeps it going past this point.
    current_.reset();
    servers_.clear();
}

void TAdsConnection::SetIsConnected(bool connected)
{
    if (!connected)
        CloseConnection();
    else if (!Connected())
        Connection();
}

QString TAdsConnection::GetConnectionType() const
{
    // kind_ keeps its last value after a close, so it counts only while connected.
    if (!Connected())
        return QString();
    return kind_ == Kind::Local ? QStringLiteral("Local") : QStringLiteral("Remote");
}

void TAdsConnection::ReconnectIfLost()
{
    // Closing does not clear driver_, so Connected() has to be tested before driver_ is followed.
    if (Connected() && driver_ && driver_->broken())
        CloseConnection();
}

QString TAdsConnection::ServerHost() const
{
    if (!Connected() || !driver_)
        return QString();
    const QString host = QString::fromUtf8(PQhost(driver_->handle()));
    const QString port = QString::fromUtf8(PQport(driver_->handle()));
    return port.isEmpty() ? host : QStringLiteral("%1:%2").arg(host, port);
}

QString TAdsConnection::ServerDatabase() const
{
    return Connected() && driver_ ? QString::fromUtf8(PQdb(driver_->handle())) : QString();
}

QString TAdsConnection::Encryption() const { return Connected() && driver_ ? driver_->encryption() : QString(); }

QString TAdsConnection::SslMode() const
{
    if (!Connected() || !driver_)
        return QString();
    QString mode;
    // The list is the caller's to free, and the value is copied into mode before that.
    if (PQconninfoOption* options = PQconninfo(driver_->handle())) {
        for (const PQconninfoOption* o = options; o->keyword; ++o)
            if (std::strcmp(o->keyword, "sslmode") == 0 && o->val)
                mode = QString::fromUtf8(o->val);
        PQconninfoFree(options);
    }
    return mode;
}

std::unique_ptr<db::Connection> TAdsConnection::OpenConnection()
{
    // Cleared first, since a throw further down would leave it pointing at the earlier connection.
    driver_ = nullptr;
    if (ConnectPath.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: no database folder is given.").arg(Name));
    std::unique_ptr<db::Connection> conn = db::hasPgConnectionFile(ConnectPath) ? openRemote() : openLocal();
    // Both openers build a PostgresConnection, which makes this cast valid.
    driver_ = static_cast<db::PostgresConnection*>(conn.get());
    return conn;
}

std::unique_ptr<db::Connection> TAdsConnection::openRemote()
{
    const QString file = db::pgConnectionFilePath(ConnectPath);
    if (!(AdsServerTypes & stADS_REMOTE))
        throw EDatabaseError(
            QStringLiteral("%1: %2 names a remote server, and remote servers are not allowed.").arg(Name, file));
    const db::PgConnectionParams params = db::readPgConnectionFile(ConnectPath);
    try {
        auto conn = std::make_unique<db::PostgresConnection>(params);
        // State changes only once the connect has succeeded. servers_ still holds the earlier
        // local server, so dropping current_ does not stop it.
        kind_ = Kind::Remote;
        current_.reset();
        return conn;
    } catch (const EDatabaseError& e) {
        throw EDatabaseError(QStringLiteral("Cannot connect to the server named in %1:\n%2").arg(file, e.Message));
    }
}

std::unique_ptr<db::Connection> TAdsConnection::openLocal()
{
    if (!(AdsServerTypes & stADS_LOCAL))
        throw EDatabaseError(QStringLiteral("%1: %2 holds no %3 naming a server, and the local server is not allowed.")
                                 .arg(Name, ConnectPath, db::pgConnectionFileName()));
    // Acquired before the deadline is made, so a slow first start does not eat into the connect
    // time.
    std::shared_ptr<db::PgLocalServer> server = db::PgLocalServer::acquire(ConnectPath);
    // A server that does not answer (a frozen one) holds the window up for the connect time at most.
    const db::PgDeadline deadline(db::PgLocalServer::connectSeconds);
    if (std::find(servers_.begin(), servers_.end(), server) == servers_.end())
        servers_.push_back(server);
    current_ = server;
    std::unique_ptr<db::PostgresConnection> conn;
    try {
        conn = std::make_unique<db::PostgresConnection>(server->connectionParams(deadline));
    } catch (const EDatabaseError& e) {
        // A cancelled connect is reported at once, without the second try.
        if (db::ConnectCancelled())
            throw EDatabaseError(
                QStringLiteral("Cannot connect to the PostgreSQL server of %1:\n%2").arg(ConnectPath, e.Message));
        // The server went away since it was last used (stopped, or crashed): start it again.
        try {
            server->ensureRunning(deadline);
            // The second try has what is left of the same deadline.
            conn = std::make_unique<db::PostgresConnection>(server->connectionParams(deadline));
        } catch (const EDatabaseError& e) {
            throw EDatabaseError(
                QStringLiteral("Cannot connect to the PostgreSQL server of %1:\n%2").arg(ConnectPath, e.Message));
        }
    }
    kind_ = Kind::Local;
    return conn;
}

TCustomDatabase& TAdsQuery::Database()
{
    if (AdsConnection && AdsConnection->Name == DatabaseName)
        return *AdsConnection;
    throw EDatabaseError(QStringLiteral("%1: connection '%2' not found").arg(Name, DatabaseName));
}

void TAdsQuery::BeforeStatement()
{
    // A name that does not match is passed over here; Database() raises the error for it.
    if (AdsConnection && AdsConnection->Name == DatabaseName)
        AdsConnection->ReconnectIfLost();
}
