/*
 * Ties the database component to the embedded driver: the Path parameter picks the folder to open
 * and TransIsolation the kind of transaction.
 */
#include "db/firebird/BDEComponents.h"

#include "db/DatabaseError.h"
#include "db/firebird/FirebirdDriver.h"

TDatabase::~TDatabase()
{
    CloseConnection();
    TSessionBase::UnregisterDatabase(this);
}

void TDatabase::SetSessionName(const QString& name)
{
    sessionName_ = name;
    TSessionBase::RegisterDatabase(name, this);
}

QString TDatabase::Path() const
{
    // The first match wins, and mid(5) drops the five characters of the prefix, so "PATH=/data"
    // gives "/data".
    for (const QString& line : Params.Lines())
        if (line.startsWith(QLatin1String("Path="), Qt::CaseInsensitive))
            return line.mid(5);
    return QString();
}

std::unique_ptr<db::Connection> TDatabase::OpenConnection()
{
    const QString path = Path();
    if (path.isEmpty())
        throw EDatabaseError(QStringLiteral("Database %1 has no Path parameter.").arg(DatabaseName));
    return std::make_unique<db::FirebirdConnection>(path);
}

void TDatabase::StartTransaction()
{
    // The cast holds because OpenConnection() makes nothing but a FirebirdConnection.
    auto& conn = static_cast<db::FirebirdConnection&>(Connection());
    conn.begin(TransIsolation == tiRepeatableRead ? db::FirebirdConnection::Isolation::Snapshot
                                                  : db::FirebirdConnection::Isolation::ReadCommitted);
}
