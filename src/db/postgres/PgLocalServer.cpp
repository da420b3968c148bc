/*
 * Runs one private PostgreSQL server per database folder, reached through a Unix socket. acquire()
 * hands out the server of a folder, shared by its holders, and start() goes through its steps in a
 * fixed order: account, data directory, socket folder, a ping for a server already running, stale
 * locks, then the launch. The registry's mutex covers starting and stopping, and it is recursive
 * since these calls nest. A server is stopped when its last holder lets go, or by the exit
 * handler.
 */
#include "db/postgres/PgLocalServer.h"

#include "db/DatabaseError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QVersionNumber>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <libpq-fe.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace db {

namespace {

constexpr int kPort = 5432; // only names the socket file: there is no TCP port
// Waits are counted in polls of 10 ms from pause(), 100 to a second: 60 gives 6000 polls, somewhat
// over a minute as the polls take time themselves.
constexpr int kStartSeconds = 60;
constexpr int kStopSeconds = 60;

struct Registry {
    std::recursive_mutex mutex;
    // Weak, so that the registry does not keep a server running after its last holder is gone.
    std::map<QString, std::weak_ptr<PgLocalServer>> byFolder;
    // Plain pointers: the destructor takes its own out, under the mutex. Only servers that have
    // started are entered.
    std::vector<PgLocalServer*> live;
};

// Never destroyed: the exit handler below still needs it while static objects go away.
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

void stopAllAtExit()
{
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    // stop() locks the same mutex again and leaves live as it is, so the loop stays valid.
    for (PgLocalServer* s : r.live)
        s->stop();
}

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

void pause() { QThread::msleep(10); }

bool holdsServerPrograms(const QString& dir)
{
    // QDir of an empty path is the current folder, so an empty dir is turned down first. Both
    // programs must be there, since one folder serves for initdb and for the launch.
    return !dir.isEmpty() && QFileInfo(QDir(dir).filePath(QStringLiteral("initdb"))).isExecutable()
           && QFileInfo(QDir(dir).filePath(QStringLiteral("postgres"))).isExecutable();
}

QByteArray firstLine(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty line, which callers reading a process id turn
    // into 0, meaning none.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readLine().trimmed();
}

// Processes whose working folder is the data directory: the server's main process and every child of it
// (the server changes into its data directory and its children inherit that).
std::vector<pid_t> processesIn(const QString& dataDir)
{
    std::vector<pid_t> out;
    const QByteArray target = QFile::encodeName(QFileInfo(dataDir).canonicalFilePath());
    if (target.isEmpty())
        return out;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    char buf[4096];
    for (const QString& e : entries) {
        bool ok = false;
        const pid_t pid = pid_t(e.toInt(&ok));
        if (!ok)
            continue;
        const QByteArray link = QFile::encodeName(QStringLiteral("/proc/%1/cwd").arg(pid));
        const ssize_t n = readlink(link.constData(), buf, sizeof buf);
        // readlink() adds no end mark, so length and bytes are compared. It returns -1 for a
        // process that has gone or may not be looked at, which matches no length.
        if (n == target.size() && std::memcmp(buf, target.constData(), size_t(n)) == 0 && pgprocess::alive(pid))
            out.push_back(pid);
    }
    return out;
}

bool waitUntilGone(pid_t pid, int seconds)
{
    for (int i = 0; i < seconds * 100; ++i) {
        if (!pgprocess::alive(pid))
            return true;
        pause();
    }
    return !pgprocess::alive(pid);
}

} // namespace

// ---- finding the server programs ----

QString PgLocalServer::binDirectory(const QString& dataDirectory)
{
    const QString configured = qEnvironmentVariable("TARNWICK_PG_BINDIR");
    // A configured folder is final: a wrong one raises an error instead of falling back to another
    // installation.
    if (!configured.isEmpty()) {
        if (holdsServerPrograms(configured))
            return configured;
        throw EDatabaseError(QStringLiteral("TARNWICK_PG_BINDIR names %1, which does not hold the PostgreSQL "
                                            "server programs (initdb, postgres).")
                                 .arg(configured));
    }
    QStringList candidates;
    // A data directory runs only on the major version that made it.
    const QByteArray version = dataDirectory.isEmpty()
                                   ? QByteArray()
                                   : firstLine(QDir(dataDirectory).filePath(QStringLiteral("PG_VERSION")));
    if (!version.isEmpty())
        candidates << QStringLiteral("/usr/lib/postgresql/%1/bin").arg(QString::fromLatin1(version));
    candidates << QStringLiteral(TARNWICK_PG_BINDIR_DEFAULT);
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as version numbers, newest first: 16 comes before 9.6, which sorting as text would
    // turn round.
    std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) {
        return QVersionNumber::fromString(a) > QVersionNumber::fromString(b);
    });
    for (const QString& v : versions)
        candidates << QStringLiteral("/usr/lib/postgresql/%1/bin").arg(v);
    candidates << qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts);
    for (const QString& dir : candidates)
        if (holdsServerPrograms(dir))
            return dir;
    throw EDatabaseError(QStringLiteral("The PostgreSQL server programs (initdb, postgres) were not found. Install "
                                        "the PostgreSQL server package, or set TARNWICK_PG_BINDIR to the folder "
                                        "that holds them."));
}

// ---- one server per folder ----

std::shared_ptr<PgLocalServer> PgLocalServer::acquire(const QString& folder)
{
    if (folder.isEmpty())
        throw EDatabaseError(QStringLiteral("No database folder is given."));
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        throw EDatabaseError(QStringLiteral("The database folder %1 cannot be created.").arg(folder));
    // The canonical path makes one server of two spellings of, or links to, the same folder. It is
    // empty for a folder that does not exist, hence mkpath() first.
    const QString key = QFileInfo(folder).canonicalFilePath();

    Registry& r = registry();
    // Held through the whole start, so that a second thread asking for the same folder waits and
    // gets the same server.
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    // The lookup leaves an empty entry for a new folder. If start() throws, the destructor finds
    // that entry expired and removes it.
    if (std::shared_ptr<PgLocalServer> s = r.byFolder[key].lock())
        return s;
    static const bool exitHandler = std::atexit(stopAllAtExit) == 0;
    (void)exitHandler;
    std::shared_ptr<PgLocalServer> s(new PgLocalServer(key));
    s->start();
    r.byFolder[key] = s;
    r.live.push_back(s.get());
    return s;
}

PgLocalServer::PgLocalServer(const QString& folder)
    : folder_(folder), dataDir_(QDir(folder).filePath(dataDirectoryName()))
{
}

PgLocalServer::~PgLocalServer()
{
    stop();
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    r.live.erase(std::remove(r.live.begin(), r.live.end(), this), r.live.end());
    auto it = r.byFolder.find(folder_);
    // expired() is false when acquire() has put a newer server under this folder; that entry must
    // stay.
    if (it != r.byFolder.end() && it->second.expired())
        r.byFolder.erase(it);
}

PgConnectionParams PgLocalServer::connectionParams() const
{
    // libpq takes a host that starts with a slash as a socket folder and looks there for
    // .s.PGSQL.5432. socketDir_ must be set by then.
    return {{"host", QFile::encodeName(socketDir_)},
            {"port", QByteArray::number(kPort)},
            {"user", superUser().toUtf8()},
            {"dbname", "postgres"},
            {"connect_timeout", "10"},
            {"client_encoding", "UTF8"},
            {"fallback_application_name", "tarnwick"}};
}

int PgLocalServer::ping() const
{
    // The arrays borrow the bytes of params, which has to live until the call returns; libpq wants
    // a null at the end of both.
    const PgConnectionParams params = connectionParams();
    std::vector<const char*> keys, values;
    for (const auto& [k, v] : params) {
        keys.push_back(k.constData());
        values.push_back(v.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    return PQpingParams(keys.data(), values.data(), 0);
}

bool PgLocalServer::running() const { return pid_ > 0 && pgprocess::alive(pid_) && ping() == PQPING_OK; }

void PgLocalServer::ensureRunning()
{
    std::lock_guard<std::recursive_mutex> lock(registry().mutex);
    // A server still starting up is not OK either; start() first waits for it before it launches
    // another.
    if (ping() != PQPING_OK)
        start();
}

void PgLocalServer::start()
{
    // Set first: the checks, the ownership of both folders and the launch depend on it.
    account_ = pgprocess::serverAccount();
    if (!QFileInfo(folder_).isWritable() && !account_.switchTo)
        throw EDatabaseError(QStringLiteral("The database folder %1 is not writable.").arg(folder_));
    QString blocked;
    if (!pgprocess::canReach(account_, folder_, blocked))
        throw EDatabaseError(QStringLiteral("The server account %1 cannot reach the database folder %2: the folder "
                                            "%3 is closed to it. Choose a folder that other accounts may pass "
                                            "through.")
                                 .arg(account_.name, folder_, blocked));
    QString binDir;
    // No PG_VERSION means no finished data directory yet. binDir is kept, so that the programs
    // that made it also run it.
    if (!QFileInfo::exists(QDir(dataDir_).filePath(QStringLiteral("PG_VERSION")))) {
        binDir = binDirectory();
        initialize(binDir);
    }
    // Comes before the first ping(), which needs socketDir_.
    makeSocketDirectory();

    int state = ping();
    for (int i = 0; state == PQPING_REJECT && i < kStartSeconds * 100; ++i) { // starting up or shutting down
        pause();
        state = ping();
    }
    if (state == PQPING_OK) { // left running by an earlier run: take it over
        pid_ = pid_t(firstLine(QDir(dataDir_).filePath(QStringLiteral("postmaster.pid"))).toInt());
        return;
    }
    clearStaleLocks();
    if (binDir.isEmpty())
        binDir = binDirectory(dataDir_);
    // -p and -k must agree with connectionParams(), or ping() would look for the socket in another
    // place.
    const QStringList args = {QStringLiteral("-D"), dataDir_,
                              QStringLiteral("-p"), QString::number(kPort),
                              QStringLiteral("-k"), socketDir_,
                              QStringLiteral("-c"), QStringLiteral("listen_addresses="),
                              QStringLiteral("-c"), QStringLiteral("unix_socket_permissions=0700")};
    pid_ = pgprocess::spawn(account_, QDir(binDir).filePath(QStringLiteral("postgres")), args,
                            QDir(dataDir_).filePath(QStringLiteral("server.log")));
    for (int i = 0; i < kStartSeconds * 100; ++i) {
        if (ping() == PQPING_OK)
            return;
        if (!pgprocess::alive(pid_)) {
            pid_ = 0;
            throw EDatabaseError(QStringLiteral("The PostgreSQL server of %1 did not start:\n%2").arg(folder_, logTail()));
        }
        pause();
    }
    // Ends the half-started server, so that the next try does not run into it.
    stop();
    throw EDatabaseError(QStringLiteral("The PostgreSQL server of %1 did not start within %2 seconds:\n%3")
                             .arg(folder_)
                             .arg(kStartSeconds)
                             .arg(logTail()));
}

void PgLocalServer::initialize(const QString& binDir)
{
    const QByteArray path = QFile::encodeName(dataDir_);
    // mkpath() follows the umask, while PostgreSQL refuses to run on a data directory open to
    // others; hence the explicit 0700.
    if (!QDir().mkpath(dataDir_) || chmod(path.constData(), 0700) != 0)
        throw EDatabaseError(QStringLiteral("The data directory %1 cannot be created.").arg(dataDir_));
    if (account_.switchTo && chown(path.constData(), account_.uid, account_.gid) != 0)
        throw EDatabaseError(QStringLiteral("The data directory %1 cannot be given to the account %2: %3")
                                 .arg(dataDir_, account_.name, errnoText()));
    // Socket connections ask for no password (trust), so access rests on the modes of the socket
    // and its folder. TCP connections are rejected.
    const QStringList args = {QStringLiteral("-D"), dataDir_,
                              QStringLiteral("-U"), superUser(),
                              QStringLiteral("-E"), QStringLiteral("UTF8"),
                              QStringLiteral("--locale=C"),
                              QStringLiteral("--auth-local=trust"),
                              QStringLiteral("--auth-host=reject"),
                              QStringLiteral("--no-instructions")};
    QByteArray output;
    const int rc = pgprocess::run(account_, QDir(binDir).filePath(QStringLiteral("initdb")), args, output);
    if (rc != 0) {
        QStringList lines = QString::fromLocal8Bit(output).trimmed().split(u'\n');
        while (lines.size() > 6)
            lines.removeFirst();
        throw EDatabaseError(QStringLiteral("A PostgreSQL data directory cannot be made in %1:\n%2")
                                 .arg(folder_, lines.join(u'\n')));
    }
}

void PgLocalServer::makeSocketDirectory()
{
    // Keyed by the data directory, short enough for the socket path limit, and private to the account.
    QString base;
    if (!account_.switchTo) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
            base = runtime;
        else
            base = QDir::tempPath();
    }
    // With a base of 60 ASCII characters the socket path is 60 + 29 for the folder + 14 for
    // /.s.PGSQL.5432 = 103 bytes, within the 108 that Linux allows, end mark included.
    if (base.isEmpty() || base.size() > 60)
        base = QStringLiteral("/tmp");
    // With the same base, a data directory gets the same name in each run, which is how ping()
    // finds a server left running.
    const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(dataDir_), QCryptographicHash::Sha1).toHex();
    socketDir_ = QStringLiteral("%1/tarnwick-pg-%2").arg(base, QString::fromLatin1(hash.left(16)));

    const QByteArray path = QFile::encodeName(socketDir_);
    if (mkdir(path.constData(), 0700) == 0) {
        if (account_.switchTo && chown(path.constData(), account_.uid, account_.gid) != 0) {
            // Removed again, because a later try would find a folder of the wrong owner and refuse
            // it.
            rmdir(path.constData());
            throw EDatabaseError(QStringLiteral("The socket folder %1 cannot be given to the account %2: %3")
                                     .arg(socketDir_, account_.name, errnoText()));
        }
        return;
    }
    if (errno != EEXIST)
        throw EDatabaseError(QStringLiteral("The socket folder %1 cannot be created: %2").arg(socketDir_, errnoText()));
    struct stat st {};
    // lstat() does not follow links, so a link to a folder is refused too.
    if (lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw EDatabaseError(QStringLiteral("%1 is in the way of the server's socket folder: it is not a folder.")
                                 .arg(socketDir_));
    if (st.st_uid != account_.uid)
        throw EDatabaseError(QStringLiteral("The socket folder %1 belongs to another account; it cannot be used.")
                                 .arg(socketDir_));
    if ((st.st_mode & 0777) != 0700 && chmod(path.constData(), 0700) != 0)
        throw EDatabaseError(QStringLiteral("The socket folder %1 cannot be made private: %2").arg(socketDir_, errnoText()));
}

void PgLocalServer::clearStaleLocks()
{
    const QString pidFile = QDir(dataDir_).filePath(QStringLiteral("postmaster.pid"));
    const pid_t recorded = pid_t(firstLine(pidFile).toInt());
    std::vector<pid_t> remnants = processesIn(dataDir_);
    // The recorded id may by now belong to some unrelated process; it is signalled only if that
    // process works in the data directory.
    if (recorded > 0 && std::find(remnants.begin(), remnants.end(), recorded) != remnants.end()) {
        // A server of this data directory that does not answer on the socket: stop it before starting anew.
        kill(recorded, SIGINT);
        // SIGINT asks for a fast shutdown; after 60 seconds SIGQUIT ends the server without one,
        // and the next start recovers from the write-ahead log.
        if (!waitUntilGone(recorded, kStopSeconds))
            kill(recorded, SIGQUIT);
    }
    // Processes of a crashed server end by themselves once they notice that their main process is gone.
    for (int i = 0; i < 500 && !(remnants = processesIn(dataDir_)).empty(); ++i)
        pause();
    // After about 5 seconds (500 polls) it gives up: a second server beside live processes could
    // damage the data, so the locks stay.
    if (!remnants.empty()) {
        QStringList pids;
        for (pid_t p : remnants)
            pids << QString::number(p);
        throw EDatabaseError(QStringLiteral("Processes of an earlier PostgreSQL server of %1 are still running "
                                            "(process ids %2); the server cannot start until they end.")
                                 .arg(folder_, pids.join(QStringLiteral(", "))));
    }
    // Nothing runs on this data directory: the lock files are stale, whatever process ids they name now.
    QFile::remove(pidFile);
    QFile::remove(QDir(socketDir_).filePath(QStringLiteral(".s.PGSQL.%1.lock").arg(kPort)));
    QFile::remove(QDir(socketDir_).filePath(QStringLiteral(".s.PGSQL.%1").arg(kPort)));
}

void PgLocalServer::stop()
{
    std::lock_guard<std::recursive_mutex> lock(registry().mutex);
    // Needed before any kill(): an id of 0 would signal this program's own process group.
    if (pid_ <= 0)
        return;
    if (pgprocess::alive(pid_)) {
        kill(pid_, SIGINT); // fast shutdown
        if (!waitUntilGone(pid_, kStopSeconds)) {
            kill(pid_, SIGQUIT);
            // The waits add up to about 65 seconds at most, 60 after SIGINT and 5 after SIGQUIT,
            // before SIGKILL.
            if (!waitUntilGone(pid_, 5))
                kill(pid_, SIGKILL);
        }
    }
    // Makes a second stop() do nothing, as when the destructor follows the exit handler.
    pid_ = 0;
    // Removes just an empty folder; start() makes it again.
    rmdir(QFile::encodeName(socketDir_).constData());
}

QString PgLocalServer::logTail() const
{
    QFile f(QDir(dataDir_).filePath(QStringLiteral("server.log")));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("(no server log)");
    QStringList lines = QString::fromLocal8Bit(f.readAll()).trimmed().split(u'\n');
    // Of 20 lines the last 6 are left, 15 to 20.
    while (lines.size() > 6)
        lines.removeFirst();
    return lines.join(u'\n');
}

} // namespace db
