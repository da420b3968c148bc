/*
 * Runs short-lived PostgreSQL servers through their command-line programs. The constructor makes
 * the primary's data directory, leaves the password where libpq finds it and starts the server;
 * AddStandby clones that running primary and starts the copy. Both end in start(), which appends
 * to data_ and ports_ in step, index 0 being the primary, and the destructor stops what those
 * lists hold. A step that fails leaves its reason in failure_, and a standby can only be added
 * once the primary is up.
 */
#include "support/LoopbackCluster.h"

#include "db/postgres/server/PgLocalServer.h"
#include "support/PgServerHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kBin = db::PgLocalServer::binDirectory();

// A loopback port nobody listens on (free again once the probe is closed).
int freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    // addr still has port 0, which asks the kernel to choose a free one; getsockname then tells
    // which. If either call fails the result stays 0.
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

bool giveToServerAccount(const QString& path)
{
    // Without root the server runs as the tests' own account, which already owns the path.
    if (geteuid() != 0)
        return true;
    const passwd* pw = getpwnam("postgres");
    return pw && chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid) == 0;
}

// A folder of the server's account that no one else may enter.
bool privateFolder(const QString& path)
{
    // PostgreSQL refuses a data directory open to everyone, hence owner-only rights. The ownership
    // goes last, and the first step that fails ends the chain.
    return QDir().mkpath(path) && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
           && giveToServerAccount(path);
}

} // namespace

QString LoopbackCluster::MissingPrograms()
{
    QStringList missing;
    for (const char* program : {"initdb", "pg_ctl", "postgres", "pg_basebackup"})
        if (!QFileInfo(QDir(kBin).filePath(QLatin1String(program))).isExecutable())
            missing << QLatin1String(program);
    // The server programs refuse to run as root, so a root run needs this account to switch to.
    if (geteuid() == 0 && !getpwnam("postgres"))
        missing << QStringLiteral("the postgres account");
    return missing.isEmpty() ? QString()
                             : QStringLiteral("%1 missing in %2").arg(missing.join(QLatin1String(", ")), kBin);
}

LoopbackCluster::LoopbackCluster()
{
    // The server's account passes through the folder to its own folders inside.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeOther);
    // Id128 gives 32 hex digits without braces or dashes, so the password has no colon or
    // backslash, which a pgpass line would need escaped.
    const QString password = QUuid::createUuid().toString(QUuid::Id128);
    const QString data = dir_.filePath(QStringLiteral("primary"));
    primarySockets_ = dir_.filePath(QStringLiteral("primary-sockets"));
    const QString pwfile = dir_.filePath(QStringLiteral("pw"));
    QFile pw(pwfile);
    if (!privateFolder(data) || !privateFolder(primarySockets_) || !pw.open(QIODevice::WriteOnly)) {
        failure_ = QStringLiteral("cannot make the server's folders");
        return;
    }
    pw.write(password.toUtf8());
    pw.close();
    QFile::setPermissions(pwfile, QFile::ReadOwner | QFile::WriteOwner);
    // initdb reads the file as the server's account, so it must own it now that only the owner may
    // read.
    giveToServerAccount(pwfile);
    QByteArray out;
    // TCP logins need the password; the socket folder only the server's account can enter.
    const int made = runAsServerAccount(
        QStringLiteral("initdb"),
        {QStringLiteral("-D"), data, QStringLiteral("-U"), user_, QStringLiteral("--pwfile=") + pwfile,
         QStringLiteral("--auth-host=scram-sha-256"), QStringLiteral("--auth-local=trust"), QStringLiteral("-E"),
         QStringLiteral("UTF8"), QStringLiteral("--locale=C"), QStringLiteral("--no-instructions")},
        {}, &out);
    // Removed before the result is checked, so the password file goes whether initdb succeeded or
    // not.
    QFile::remove(pwfile);
    if (made != 0) {
        failure_ = QStringLiteral("initdb: ") + QString::fromUtf8(out);
        return;
    }
    const QString pgpass = folders_.filePath(QStringLiteral("pgpass"));
    QFile f(pgpass);
    f.open(QIODevice::WriteOnly);
    // The port and database are wildcards: the one line also serves the standbys, whose ports are
    // not known yet and whose roles are copied from the primary.
    f.write(QStringLiteral("127.0.0.1:*:*:%1:%2\n").arg(user_, password).toUtf8());
    f.close();
    // libpq ignores a password file that group or others can read.
    QFile::setPermissions(pgpass, QFile::ReadOwner | QFile::WriteOwner);
    qputenv("PGPASSFILE", QFile::encodeName(pgpass));
    start(data, freePort(), primarySockets_);
}

// Stops servers in reverse order of starting: with two standbys data_[2], data_[1], then data_[0].
// Only servers that start() saw running are listed, so after a failed constructor the loop does
// nothing.
LoopbackCluster::~LoopbackCluster()
{
    // The standbys first: a primary that stops waits for its standbys to have its last WAL.
    for (size_t i = data_.size(); i-- > 0;) {
        QByteArray out;
        // An immediate stop skips the shutdown checkpoint, as the data is thrown away. -w waits
        // for the end, so the server is down before dir_ is destroyed after this body.
        runAsServerAccount(QStringLiteral("pg_ctl"),
                           {QStringLiteral("-D"), data_[i], QStringLiteral("-m"), QStringLiteral("immediate"),
                            QStringLiteral("-w"), QStringLiteral("stop")},
                           {}, &out);
    }
    qunsetenv("PGPASSFILE");
}

bool LoopbackCluster::start(const QString& data, int port, const QString& sockets)
{
    QByteArray out;
    // A server of a few seconds waits for no disk: the test data would take a minute on a slow one.
    const QString options =
        QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -k %2 -c fsync=off -c synchronous_commit=off")
            .arg(port)
            .arg(sockets);
    // The options travel as a single argument after -o, which pg_ctl passes on to postgres. With
    // -w it returns once the server takes connections, so callers may connect right after a true
    // result.
    if (runAsServerAccount(QStringLiteral("pg_ctl"),
                           {QStringLiteral("-D"), data, QStringLiteral("-l"), data + QStringLiteral("/server.log"),
                            QStringLiteral("-o"), options, QStringLiteral("-w"), QStringLiteral("start")},
                           {}, &out)
        != 0) {
        failure_ = QStringLiteral("pg_ctl start: ") + QString::fromUtf8(out);
        return false;
    }
    // Recorded only after a successful start, which keeps both lists the same length and free of
    // servers that never ran.
    data_.push_back(data);
    ports_.push_back(port);
    return true;
}

bool LoopbackCluster::AddStandby()
{
    // ports_ already holds the primary, so the first standby is standby1, and its port is
    // StandbyPort(0).
    const QString name = QStringLiteral("standby%1").arg(ports_.size());
    const QString data = dir_.filePath(name);
    const QString sockets = dir_.filePath(name + QStringLiteral("-sockets"));
    if (!privateFolder(data) || !privateFolder(sockets)) {
        failure_ = QStringLiteral("cannot make the standby's folders");
        return false;
    }
    QByteArray out;
    // -R writes the standby's signal file and the primary's conninfo (its socket folder): it follows at once.
    if (runAsServerAccount(QStringLiteral("pg_basebackup"),
                           {QStringLiteral("-D"), data, QStringLiteral("-h"), primarySockets_, QStringLiteral("-p"),
                            QString::number(PrimaryPort()), QStringLiteral("-U"), user_, QStringLiteral("-R"),
                            QStringLiteral("-X"), QStringLiteral("stream"), QStringLiteral("-c"),
                            QStringLiteral("fast")},
                           {}, &out)
        != 0) {
        failure_ = QStringLiteral("pg_basebackup: ") + QString::fromUtf8(out);
        return false;
    }
    // The copy brings the primary's configuration along; the port and socket folder given on the
    // command line override it.
    return start(data, freePort(), sockets);
}

QString LoopbackCluster::Folder(const std::vector<int>& ports, const QString& extra)
{
    QStringList hosts, numbers;
    for (int port : ports) {
        hosts << QStringLiteral("127.0.0.1");
        numbers << QString::number(port);
    }
    const QString folder = folders_.filePath(QStringLiteral("db%1").arg(++folderCount_));
    QDir().mkpath(folder);
    QFile f(QDir(folder).filePath(QStringLiteral("connection.conf")));
    f.open(QIODevice::WriteOnly);
    // One arg call fills all four places in a single pass, so a "%1" inside extra stays as it is.
    f.write(QStringLiteral("host=%1 port=%2 dbname=postgres user=%3 %4\n")
                .arg(hosts.join(u','), numbers.join(u','), user_, extra)
                .toUtf8());
    return folder;
}
