#include "engines/DbADS.h"

#include "db/postgres/PgConnectionFile.h"
#include "db/postgres/PgSecrets.h"
#include "engines/EngineDescriptor.h"
#include "rtl/Exceptions.h"

#include <QStringList>
#include <iterator>

TAds::TAds(TComponent* owner)
    : TEngineBackEnd(nullptr), DataSource(std::make_unique<TDataSource>()),
      Database(std::make_unique<TAdsConnection>(this)), LookupQuery(std::make_unique<TAdsQuery>(this)),
      MainQuery(std::make_unique<TAdsQuery>(this))
{
    (void)owner; // the window destroys the back-end itself
    Name = QLatin1String(AdvantageEngine.Key);
    Database->AdsServerTypes = stADS_REMOTE | stADS_LOCAL;
    Database->Name = QStringLiteral("ADSDatabase");
    MainQuery->Name = QStringLiteral("AdsQuery");
    MainQuery->RequestLive = true;
    LookupQuery->Name = QStringLiteral("ADSLookupQuery");
    LookupQuery->RequestLive = true;
    for (TAdsQuery* query : {MainQuery.get(), LookupQuery.get()}) {
        query->DatabaseName = Database->Name;
        query->AdsConnection = Database.get();
    }
    EngineName = QLatin1String(AdvantageEngine.Folder);
    EngineVersion = QStringLiteral("5.7");
}

QString TAds::EngineTitle() const
{
    const QString form = Database->GetConnectionType() == QLatin1String("Local") ? QStringLiteral("Advantage ALS %1")
                                                                                 : QStringLiteral("Advantage ADS %1");
    return form.arg(EngineVersion);
}

TEngineSettings TAds::EngineSettings()
{
    Database->ReconnectIfLost();
    Database->SetIsConnected(true);
    TEngineSettings s;
    s.slot = Name;
    s.engine = QStringLiteral("PostgreSQL");
    s.folder = Database->ConnectPath;
    const bool remote = Database->GetConnectionType() == QLatin1String("Remote");
    s.connection = remote ? RemoteServerConnection() : LocalServerConnection();
    // The private server listens on a socket in a folder of its own: only a remote server's host is told.
    if (remote)
        s.host = Database->ServerHost();
    s.database = Database->ServerDatabase();
    static const char* const names[] = {"server_version", "fsync", "synchronous_commit", "shared_buffers", "wal_level"};
    QStringList columns;
    for (const char* name : names)
        columns << QStringLiteral("current_setting('%1')").arg(QLatin1String(name));
    const std::vector<QStringList> rows = QueryRows(QStringLiteral("SELECT %1").arg(columns.join(QLatin1String(", "))));
    const QStringList values = rows.empty() ? QStringList() : rows.front();
    // What a server says is capped before it is kept: a hostile one may send megabytes.
    for (int i = 0; i < int(std::size(names)); ++i)
        s.settings.emplace_back(QLatin1String(names[i]), db::capServerText(values.value(i)));
    s.version = s.Setting(QStringLiteral("server_version"));
    // Encryption costs time too; and whether a remote server's certificate was checked is in the sslmode.
    s.settings.emplace_back(QStringLiteral("encryption"), Database->Encryption());
    if (remote)
        s.settings.emplace_back(QStringLiteral("sslmode"), Database->SslMode());
    return s;
}

void TAds::ConnectFolder(const QString& folder)
{
    Database->SetIsConnected(false);
    Database->ConnectPath = folder;
    Database->SetIsConnected(true);
}

QString TAds::ConnectTarget(const QString& folder) const
{
    // A folder with a connection file reaches the server it names; a file that cannot be read fails the
    // connect itself, which says why.
    if (!db::hasPgConnectionFile(folder))
        return folder;
    try {
        QString host, port;
        for (const auto& [key, value] : db::readPgConnectionFile(folder)) {
            if (key == "host" || (key == "hostaddr" && host.isEmpty()))
                host = QString::fromUtf8(value);
            else if (key == "port")
                port = QString::fromUtf8(value);
        }
        if (host.isEmpty())
            return folder;
        // A multi-host string names each host with the port in the same place (or one port for all).
        const QStringList hosts = host.split(u','), ports = port.split(u',');
        QStringList targets;
        for (int i = 0; i < hosts.size(); ++i) {
            const QString p = ports.size() == hosts.size() ? ports[i] : ports.front();
            targets << (p.isEmpty() ? hosts[i] : QStringLiteral("%1:%2").arg(hosts[i], p));
        }
        return targets.join(u',');
    } catch (const Exception&) {
        return folder;
    }
}

QString TAds::Title() const { return EngineTitle(); }

int TAds::ClientRoom()
{
    bool ok = false;
    const int room =
        QueryValue(QStringLiteral("SELECT current_setting('max_connections')::int"
                                  " - current_setting('superuser_reserved_connections')::int"
                                  " - (SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend')"))
            .toInt(&ok);
    return ok ? room : -1;
}

TServerPlacement TAds::ServerPlacement()
{
    if (Database->GetConnectionType() != QLatin1String("Remote"))
        return {};
    TServerPlacement p;
    // What a server says is capped, as everything it says is.
    p.server = db::capServerText(Database->ServerHost());
    const bool standby =
        QueryValue(QStringLiteral("SELECT CASE WHEN pg_is_in_recovery() THEN 1 ELSE 0 END")) == QLatin1String("1");
    p.role = standby ? QStringLiteral("standby") : QStringLiteral("primary");
    return p;
}

QString TAds::ServerVersion() const
{
    if (!Database->Connected())
        return QString();
    // "PostgreSQL 15.10 (Debian 15.10-0+deb12u1)": the name and the version, without the build's note.
    QString version = Database->Connection().engineDescription();
    const int note = version.indexOf(u' ', version.indexOf(u' ') + 1);
    if (note > 0)
        version.truncate(note);
    // A remote connection says whether it is encrypted, with the TLS protocol but not the cipher
    // ("remote, encrypted: TLSv1.3"); the private server's socket never leaves the machine.
    const bool remote = Database->GetConnectionType() == QLatin1String("Remote");
    const QString how =
        remote ? QStringLiteral("remote, %1").arg(Database->Encryption().section(u',', 0, 0)) : QStringLiteral("local");
    return QStringLiteral("%1 (%2)").arg(version, how);
}

// Only the local server takes part in the bench transaction; on a remote one it does nothing.
void TAds::StartBenchTransaction()
{
    if (Database->GetConnectionType() == QLatin1String("Local"))
        Database->BeginTransaction();
}

void TAds::CommitBenchTransaction()
{
    if (Database->GetConnectionType() == QLatin1String("Local"))
        Database->Commit();
}

void TAds::RollbackBenchTransaction()
{
    if (Database->GetConnectionType() == QLatin1String("Local"))
        Database->Rollback();
}

bool TAds::HasOwnQueryFile(int n) const { return (n >= 2 && n <= 7) || (n >= 9 && n <= 19) || (n >= 21 && n <= 25); }

void TAds::BeforeTableScriptStatement() { Database->SetIsConnected(false); }
