#include "db/postgres/server/PgLocalServer.h"

#include "db/DatabaseError.h"
#include "db/postgres/PgHandles.h"
#include "db/postgres/server/PgFiles.h"
#include "db/postgres/server/PgRoles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QVersionNumber>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace db {

namespace {

constexpr int kPort = 5432;       // only names the socket file: there is no TCP port
constexpr int kStartSeconds = 60; // a server that says it is starting (crash recovery) is waited for this long
constexpr int kStopSeconds = 60;
constexpr int kAskSeconds = 2; // asking a server how many clients it has
constexpr int kOldSocketFolderSeconds = 120;
constexpr qint64 kSmallFileLimit = 4096;
constexpr char kPartialPrefix[] = "pgdata.partial-";
constexpr char kSocketPrefix[] = "tarnwick-pg-";

struct Registry {
    std::recursive_mutex mutex;
    std::map<QString, std::weak_ptr<PgLocalServer>> byFolder;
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
    for (PgLocalServer* s : r.live)
        s->stop();
}

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

void pause() { QThread::msleep(10); }

bool holdsServerPrograms(const QString& dir)
{
    return !dir.isEmpty() && QFileInfo(QDir(dir).filePath(QStringLiteral("initdb"))).isExecutable()
           && QFileInfo(QDir(dir).filePath(QStringLiteral("postgres"))).isExecutable();
}

QString accountName(uid_t uid)
{
    const passwd* pw = getpwuid(uid);
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

// The server's lock file: its process id (line 1) and the folder of its socket (line 5).
struct PidFile {
    pid_t pid = 0;
    QString socketDir;
};

PidFile readPidFile(const QString& dataDir)
{
    const QString path = QDir(dataDir).filePath(QStringLiteral("postmaster.pid"));
    QByteArray text;
    QString problem;
    PidFile out;
    if (!pgfiles::readSmallFile(path, kSmallFileLimit, false, text, problem)) {
        if (pgfiles::entryAt(path) == pgfiles::Entry::Missing)
            return out;
        throw EDatabaseError(QStringLiteral("The server's lock file %1 %2.").arg(path, problem));
    }
    const QList<QByteArray> lines = text.split('\n');
    out.pid = pid_t(lines.value(0).trimmed().toInt());
    out.socketDir = QFile::decodeName(lines.value(4).trimmed());
    return out;
}

// Whether the process runs in the data directory: the server's main process and every child of it
// change into it.
bool runsIn(pid_t pid, const QByteArray& canonicalDir)
{
    char buf[4096];
    const QByteArray link = QFile::encodeName(QStringLiteral("/proc/%1/cwd").arg(pid));
    const ssize_t n = readlink(link.constData(), buf, sizeof buf);
    return n == canonicalDir.size() && std::memcmp(buf, canonicalDir.constData(), size_t(n)) == 0
           && pgprocess::alive(pid);
}

std::vector<pid_t> processesIn(const QString& dataDir)
{
    std::vector<pid_t> out;
    const QByteArray target = QFile::encodeName(QFileInfo(dataDir).canonicalFilePath());
    if (target.isEmpty())
        return out;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& e : entries) {
        bool ok = false;
        const pid_t pid = pid_t(e.toInt(&ok));
        if (ok && runsIn(pid, target))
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

QString runningProcessesMessage(const QString& folder, const std::vector<pid_t>& pids)
{
    QStringList list;
    for (pid_t p : pids)
        list << QString::number(p);
    return QStringLiteral("Processes of an earlier PostgreSQL server of %1 are still running (process ids %2); the "
                          "server cannot start until they end.")
        .arg(folder, list.join(QStringLiteral(", ")));
}

// Writes a whole file inside the open folder, never through a link, owned by the account.
bool writeFileAt(int dirFd, const char* name, const QByteArray& text, const pgprocess::Account& account)
{
    const int fd = openat(dirFd, name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    for (qsizetype at = 0; ok && at < text.size();) {
        const ssize_t n = write(fd, text.constData() + at, size_t(text.size() - at));
        if (n > 0)
            at += n;
        else if (n < 0 && errno != EINTR)
            ok = false;
    }
    if (ok && account.switchTo)
        ok = fchown(fd, account.uid, account.gid) == 0;
    return close(fd) == 0 && ok;
}

} // namespace

int PgDeadline::secondsLeft() const
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
    return std::max(1, int((left.count() + 999) / 1000));
}

// ---- finding the server programs ----

QString PgLocalServer::binDirectory()
{
    const QString configured = qEnvironmentVariable("TARNWICK_PG_BINDIR");
    if (!configured.isEmpty()) {
        if (holdsServerPrograms(configured))
            return configured;
        throw EDatabaseError(QStringLiteral("TARNWICK_PG_BINDIR names %1, which does not hold the PostgreSQL "
                                            "server programs (initdb, postgres).")
                                 .arg(configured));
    }
    QStringList candidates;
    candidates << QStringLiteral(TARNWICK_PG_BINDIR_DEFAULT);
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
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

// The programs for the existing data directory: a data directory runs only on the major version that made
// it, which its PG_VERSION names. That file is data: only a number of an installed version is taken.
QString PgLocalServer::serverPrograms() const
{
    const QString path = QDir(dataDir_).filePath(QStringLiteral("PG_VERSION"));
    QByteArray text;
    QString problem;
    if (!pgfiles::readSmallFile(path, 64, false, text, problem)) {
        if (pgfiles::entryAt(path) == pgfiles::Entry::Missing)
            throw EDatabaseError(QStringLiteral("The data directory %1 holds no PG_VERSION: it is not a PostgreSQL "
                                                "data directory. It is left as it is; move it away or choose another "
                                                "folder.")
                                     .arg(dataDir_));
        throw EDatabaseError(QStringLiteral("The file %1 %2.").arg(path, problem));
    }
    const QByteArray version = text.split('\n').value(0).trimmed();
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
    if (!digits.match(QString::fromLatin1(version)).hasMatch())
        throw EDatabaseError(QStringLiteral("The file %1 does not hold a PostgreSQL major version (digits only); the "
                                            "data directory is not used.")
                                 .arg(path));
    if (!qEnvironmentVariable("TARNWICK_PG_BINDIR").isEmpty())
        return binDirectory();
    const QString dir = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(QString::fromLatin1(version));
    if (holdsServerPrograms(dir))
        return dir;
    throw EDatabaseError(QStringLiteral("The data directory %1 was made by PostgreSQL %2 (as %3 says), whose server "
                                        "programs are not installed. Install them, or set TARNWICK_PG_BINDIR to the "
                                        "folder that holds them.")
                             .arg(dataDir_, QString::fromLatin1(version), path));
}

// ---- one server per folder ----

std::shared_ptr<PgLocalServer> PgLocalServer::acquire(const QString& folder)
{
    return acquire(folder, PgDeadline(connectSeconds));
}

std::shared_ptr<PgLocalServer> PgLocalServer::acquire(const QString& folder, const PgDeadline& deadline)
{
    if (folder.isEmpty())
        throw EDatabaseError(QStringLiteral("No database folder is given."));
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        throw EDatabaseError(QStringLiteral("The database folder %1 cannot be created.").arg(folder));
    const QString key = QFileInfo(folder).canonicalFilePath();

    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    if (std::shared_ptr<PgLocalServer> s = r.byFolder[key].lock())
        return s;
    static const bool exitHandler = std::atexit(stopAllAtExit) == 0;
    (void)exitHandler;
    std::shared_ptr<PgLocalServer> s(new PgLocalServer(key));
    s->start(deadline);
    r.byFolder[key] = s;
    r.live.push_back(s.get());
    return s;
}

PgLocalServer::PgLocalServer(const QString& folder)
    : folder_(folder), dataDir_(QDir(folder).filePath(dataDirectoryName()))
{}

PgLocalServer::~PgLocalServer()
{
    stop();
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    r.live.erase(std::remove(r.live.begin(), r.live.end(), this), r.live.end());
    auto it = r.byFolder.find(folder_);
    if (it != r.byFolder.end() && it->second.expired())
        r.byFolder.erase(it);
}

QString PgLocalServer::workbenchRole() { return pgroles::workbenchRole(); }

PgConnectionParams PgLocalServer::connectionParams() const { return connectionParams(PgDeadline(connectSeconds)); }

PgConnectionParams PgLocalServer::connectionParams(const PgDeadline& deadline) const
{
    return {{"host", QFile::encodeName(socketDir_)},
            {"port", QByteArray::number(kPort)},
            {"user", workbenchRole().toUtf8()},
            {"dbname", "postgres"},
            {"connect_timeout", QByteArray::number(deadline.secondsLeft())},
            {"client_encoding", "UTF8"},
            {"fallback_application_name", "tarnwick"}};
}

int PgLocalServer::ping(int timeoutSeconds) const
{
    if (socketDir_.isEmpty())
        return PQPING_NO_RESPONSE;
    const PgConnectionParams params = connectionParams(PgDeadline(timeoutSeconds));
    const PgKeywordArrays arrays(params);
    return PQpingParams(arrays.keys.data(), arrays.values.data(), 0);
}

bool PgLocalServer::running() const { return pid_ > 0 && pgprocess::alive(pid_) && ping(connectSeconds) == PQPING_OK; }

void PgLocalServer::ensureRunning(const PgDeadline& deadline)
{
    std::lock_guard<std::recursive_mutex> lock(registry().mutex);
    start(deadline);
}

// ---- starting ----

void PgLocalServer::start(const PgDeadline& deadline)
{
    account_ = pgprocess::serverAccount();
    if (!QFileInfo(folder_).isWritable() && !account_.switchTo)
        throw EDatabaseError(QStringLiteral("The database folder %1 is not writable.").arg(folder_));
    QString blocked;
    if (!pgprocess::canReach(account_, folder_, blocked))
        throw EDatabaseError(QStringLiteral("The server account %1 cannot reach the database folder %2: the folder "
                                            "%3 is closed to it. Choose a folder that other accounts may pass "
                                            "through.")
                                 .arg(account_.name, folder_, blocked));
    // One program at a time makes the data directory and starts the server; the others then find it running.
    const pgfiles::Folder folder(folder_);
    if (!folder.isOpen())
        throw EDatabaseError(QStringLiteral("The database folder %1 cannot be opened: %2").arg(folder_, errnoText()));
    if (!pgfiles::lockFolder(folder, connectSeconds))
        throw EDatabaseError(QStringLiteral("Another program has been starting the PostgreSQL server of %1 for %2 "
                                            "seconds; try again later.")
                                 .arg(folder_)
                                 .arg(connectSeconds));
    const QString removed = removeHalfBuilt(folder);
    try {
        startLocked(folder, deadline);
    } catch (const EDatabaseError& e) {
        if (removed.isEmpty())
            throw;
        throw EDatabaseError(e.Message + u'\n' + removed);
    }
}

void PgLocalServer::startLocked(const pgfiles::Folder& folder, const PgDeadline& deadline)
{
    QString binDir;
    if (!dataDirectoryExists()) {
        binDir = binDirectory();
        initialize(folder, binDir);
    } else {
        binDir = serverPrograms();
    }
    if (!takeOverRunning(deadline))
        launch(binDir);
    // A data directory gets its roles at its first start; one of an earlier version, whose workbench role
    // was a superuser, at its next.
    pgroles::settle(connectionParams(deadline), folder_);
}

void PgLocalServer::launch(const QString& binDir)
{
    clearStaleLocks();
    makeSocketDirectory();
    {
        const pgfiles::Folder data(dataDir_, true);
        writeAccessRules(data.fd(), dataDir_);
    }
    const QStringList args = {QStringLiteral("-D"), dataDir_, QStringLiteral("-p"), QString::number(kPort),
                              QStringLiteral("-k"), socketDir_, QStringLiteral("-c"),
                              QStringLiteral("listen_addresses="), QStringLiteral("-c"),
                              QStringLiteral("unix_socket_permissions=0700"),
                              // the Concurrent Clients Test's 256 clients, the workbench's own connections and
                              // a few more programs
                              QStringLiteral("-c"), QStringLiteral("max_connections=300"),
                              // a client that is gone (killed) has its query ended within a second
                              QStringLiteral("-c"), QStringLiteral("client_connection_check_interval=1000")};
    pid_ = pgprocess::spawn(account_, QDir(binDir).filePath(QStringLiteral("postgres")), args,
                            QDir(dataDir_).filePath(QStringLiteral("server.log")));
    // A server that says it is starting is waited for longer (crash recovery takes its time); one that
    // does not answer at all is given up on after the connect time.
    const PgDeadline answer(connectSeconds), starting(kStartSeconds);
    int limit = connectSeconds;
    for (;;) {
        const int state = ping(answer.passed() ? 1 : answer.secondsLeft());
        if (state == PQPING_OK)
            return;
        if (!pgprocess::alive(pid_)) {
            pid_ = 0;
            throw EDatabaseError(
                QStringLiteral("The PostgreSQL server of %1 did not start:\n%2").arg(folder_, logTail()));
        }
        if (state == PQPING_REJECT)
            limit = kStartSeconds;
        if (starting.passed() || (state != PQPING_REJECT && answer.passed()))
            break;
        pause();
    }
    stop();
    if (ConnectCancelled())
        throw EDatabaseError(QStringLiteral("The start of the PostgreSQL server of %1 was cancelled.").arg(folder_));
    throw EDatabaseError(QStringLiteral("The PostgreSQL server of %1 did not start within %2 seconds:\n%3")
                             .arg(folder_)
                             .arg(limit)
                             .arg(logTail()));
}

// A first start builds the data directory under another name and renames it into place only when it is
// complete; what a start that was cut off left behind is removed here, while the folder is locked.
QString PgLocalServer::removeHalfBuilt(const pgfiles::Folder& folder) const
{
    const int fd = dup(folder.fd());
    DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            close(fd);
        return QString();
    }
    std::vector<QByteArray> names;
    while (const dirent* e = readdir(dir))
        if (std::strncmp(e->d_name, kPartialPrefix, sizeof kPartialPrefix - 1) == 0)
            names.emplace_back(e->d_name);
    closedir(dir);
    QStringList removed;
    for (const QByteArray& name : names) {
        struct stat st {};
        // Only a folder this program made (its own account, or the server's): never a link.
        if (fstatat(folder.fd(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)
            || (st.st_uid != account_.uid && st.st_uid != geteuid()))
            continue;
        if (pgfiles::removeTree(folder.fd(), name))
            removed << QDir(folder_).filePath(QFile::decodeName(name));
    }
    if (removed.isEmpty())
        return QString();
    return QStringLiteral("The half-built data directory %1, left by a first start that was cut off, was removed.")
        .arg(removed.join(QStringLiteral(", ")));
}

// Whether the data directory is there; raises when what is there must not be used: a link (it could lead
// anywhere), something else than a folder, or a folder of another account.
bool PgLocalServer::dataDirectoryExists() const
{
    uid_t owner = 0;
    switch (pgfiles::entryAt(dataDir_, &owner)) {
    case pgfiles::Entry::Missing:
        return false;
    case pgfiles::Entry::Link:
        throw EDatabaseError(QStringLiteral("The data directory %1 is a symbolic link; it is refused. The program "
                                            "makes its data directory itself, as a folder inside the database "
                                            "folder.")
                                 .arg(dataDir_));
    case pgfiles::Entry::Other:
        throw EDatabaseError(
            QStringLiteral("%1 is in the way of the data directory: it is not a folder.").arg(dataDir_));
    case pgfiles::Entry::Directory:
        break;
    }
    if (owner != account_.uid)
        throw EDatabaseError(QStringLiteral("The data directory %1 belongs to the account %2, not to %3, which runs "
                                            "the server; it is refused.")
                                 .arg(dataDir_, accountName(owner), account_.name));
    return true;
}

void PgLocalServer::initialize(const pgfiles::Folder& folder, const QString& binDir)
{
    QByteArray path = QFile::encodeName(QDir(folder_).filePath(QString::fromLatin1(kPartialPrefix) + "XXXXXX"));
    if (!mkdtemp(path.data()))
        throw EDatabaseError(QStringLiteral("The data directory %1 cannot be created: %2").arg(dataDir_, errnoText()));
    const QString building = QFile::decodeName(path);
    const QByteArray name = QFile::encodeName(QFileInfo(building).fileName());
    auto fail = [&](const QString& message) {
        pgfiles::removeTree(folder.fd(), name);
        throw EDatabaseError(message);
    };
    {
        // Mode and owner are set on the open folder, which cannot be swapped for a link meanwhile.
        const pgfiles::Folder made(building, true);
        struct stat st {};
        if (!made.isOpen() || fstat(made.fd(), &st) != 0 || st.st_uid != geteuid() || fchmod(made.fd(), 0700) != 0)
            fail(QStringLiteral("The data directory %1 cannot be created: %2").arg(dataDir_, errnoText()));
        if (account_.switchTo && fchown(made.fd(), account_.uid, account_.gid) != 0)
            fail(QStringLiteral("The data directory %1 cannot be given to the account %2: %3")
                     .arg(dataDir_, account_.name, errnoText()));
    }
    // The first role is named as the workbench's, as in every earlier version; the first start makes it
    // the data directory's superuser and the workbench's role another one (PgRoles.h).
    const QStringList args = {QStringLiteral("-D"),
                              building,
                              QStringLiteral("-U"),
                              workbenchRole(),
                              QStringLiteral("-E"),
                              QStringLiteral("UTF8"),
                              QStringLiteral("--locale=C"),
                              QStringLiteral("--auth-local=peer"),
                              QStringLiteral("--auth-host=reject"),
                              QStringLiteral("--no-instructions")};
    QByteArray output;
    const int rc = pgprocess::run(account_, QDir(binDir).filePath(QStringLiteral("initdb")), args, output);
    if (rc != 0) {
        QStringList lines = QString::fromLocal8Bit(output).trimmed().split(u'\n');
        while (lines.size() > 6)
            lines.removeFirst();
        fail(QStringLiteral("A PostgreSQL data directory cannot be made in %1:\n%2").arg(folder_, lines.join(u'\n')));
    }
    if (renameat2(folder.fd(), name.constData(), folder.fd(), QFile::encodeName(dataDirectoryName()).constData(),
                  RENAME_NOREPLACE)
        != 0)
        fail(QStringLiteral("The data directory %1 cannot be put in place: %2").arg(dataDir_, errnoText()));
}

// Only the account the workbench runs as logs in (root also as the server's account), and only as the
// workbench's role. Written at every start, so that a data directory of an older start gets it too.
void PgLocalServer::writeAccessRules(int dataDirFd, const QString& dataDir) const
{
    QStringList accounts = {accountName(geteuid())};
    if (account_.switchTo)
        accounts << account_.name;
    QByteArray ident = "# Who may log in to the workbench's private server: operating-system account, role.\n";
    for (const QString& a : accounts)
        ident += "tarnwick \"" + a.toLocal8Bit() + "\" " + workbenchRole().toUtf8() + '\n';
    // No other role logs in: the superuser of the data directory neither.
    const QByteArray hba = "# The workbench's private server: its own accounts only (pg_ident.conf), over the Unix "
                           "socket.\nlocal all "
                           + workbenchRole().toUtf8() + " peer map=tarnwick\n";
    struct stat st {};
    if (dataDirFd < 0 || fstat(dataDirFd, &st) != 0 || st.st_uid != account_.uid
        || !writeFileAt(dataDirFd, "pg_hba.conf", hba, account_)
        || !writeFileAt(dataDirFd, "pg_ident.conf", ident, account_))
        throw EDatabaseError(QStringLiteral("The access rules of the data directory %1 cannot be written: %2")
                                 .arg(dataDir, errnoText()));
}

// A server of the data directory that runs already, found through the lock file it keeps, is used.
// Returns false when none runs; raises when one runs that cannot be used or does not answer in time.
bool PgLocalServer::takeOverRunning(const PgDeadline& deadline)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(dataDir_).canonicalFilePath());
    const PgDeadline starting(kStartSeconds);
    int state = PQPING_NO_RESPONSE;
    PidFile recorded;
    for (;;) {
        recorded = readPidFile(dataDir_);
        if (recorded.pid <= 0 || !runsIn(recorded.pid, dir)) {
            socketDir_.clear();
            return false;
        }
        if (!recorded.socketDir.isEmpty() && recorded.socketDir != socketDir_) {
            checkSocketDirectory(recorded.socketDir);
            socketDir_ = recorded.socketDir;
        }
        state = ping(deadline.secondsLeft());
        if (state == PQPING_OK) {
            pid_ = recorded.pid;
            return true;
        }
        // A server that says it is starting up or shutting down is waited for longer.
        if (starting.passed() || (state != PQPING_REJECT && deadline.passed()))
            break;
        pause();
    }
    // A cancelled connect leaves the server as it is.
    if (ConnectCancelled())
        throw EDatabaseError(QStringLiteral("The connect to the PostgreSQL server of %1 was cancelled.").arg(folder_));
    // A server of this data directory that does not answer: ask it to stop (as an earlier start did), and
    // say so; the next connect starts anew once it has gone.
    kill(recorded.pid, SIGINT);
    if (waitUntilGone(recorded.pid, kAskSeconds)) {
        socketDir_.clear();
        return false;
    }
    throw EDatabaseError(runningProcessesMessage(folder_, {recorded.pid}));
}

// The socket folder named in a running server's lock file: a folder (not a link) of the server's account,
// closed to everyone else.
void PgLocalServer::checkSocketDirectory(const QString& dir) const
{
    uid_t owner = 0;
    mode_t mode = 0;
    switch (pgfiles::entryAt(dir, &owner, &mode)) {
    case pgfiles::Entry::Missing:
        return; // the server is going away; the ping says so
    case pgfiles::Entry::Link:
        throw EDatabaseError(QStringLiteral("The socket folder %1 of the running server of %2 is a symbolic link; it "
                                            "is refused.")
                                 .arg(dir, folder_));
    case pgfiles::Entry::Other:
        throw EDatabaseError(QStringLiteral("The socket folder %1 of the running server of %2 is not a folder; it is "
                                            "refused.")
                                 .arg(dir, folder_));
    case pgfiles::Entry::Directory:
        break;
    }
    if (owner != account_.uid || (mode & 077) != 0)
        throw EDatabaseError(QStringLiteral("The socket folder %1 of the running server of %2 belongs to the account "
                                            "%3 or is open to other accounts; it is refused.")
                                 .arg(dir, folder_, accountName(owner)));
}

void PgLocalServer::makeSocketDirectory()
{
    // Under the user's runtime folder, or the temporary folder; short enough for the socket path limit.
    QString base;
    QString blocked;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!account_.switchTo && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        base = runtime;
    else if (pgprocess::canReach(account_, QDir::tempPath(), blocked))
        base = QDir::tempPath();
    if (base.isEmpty() || base.size() > 60)
        base = QStringLiteral("/tmp");

    // Empty socket folders of earlier runs (a program that was killed) go; one with a socket in it is
    // left alone, and so is a new one whose server is only starting.
    if (const pgfiles::Folder parent(base); parent.isOpen()) {
        const int fd = dup(parent.fd());
        if (DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr) {
            std::vector<QByteArray> names;
            while (const dirent* e = readdir(dir))
                if (std::strncmp(e->d_name, kSocketPrefix, sizeof kSocketPrefix - 1) == 0)
                    names.emplace_back(e->d_name);
            closedir(dir);
            const time_t now = time(nullptr);
            for (const QByteArray& name : names) {
                struct stat st {};
                if (fstatat(parent.fd(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)
                    && st.st_uid == account_.uid && now - st.st_mtime > kOldSocketFolderSeconds)
                    unlinkat(parent.fd(), name.constData(), AT_REMOVEDIR); // fails on one that is not empty
            }
        } else if (fd >= 0) {
            close(fd);
        }
    }

    QByteArray path = QFile::encodeName(QStringLiteral("%1/%2XXXXXX").arg(base, QString::fromLatin1(kSocketPrefix)));
    if (!mkdtemp(path.data()))
        throw EDatabaseError(QStringLiteral("A socket folder cannot be made in %1: %2").arg(base, errnoText()));
    socketDir_ = QFile::decodeName(path);
    const pgfiles::Folder made(socketDir_, true);
    struct stat st {};
    if (!made.isOpen() || fstat(made.fd(), &st) != 0 || st.st_uid != geteuid() || fchmod(made.fd(), 0700) != 0
        || (account_.switchTo && fchown(made.fd(), account_.uid, account_.gid) != 0)) {
        const QString reason = errnoText();
        rmdir(path.constData());
        throw EDatabaseError(QStringLiteral("The socket folder %1 cannot be made ready for the account %2: %3")
                                 .arg(socketDir_, account_.name, reason));
    }
}

// Nothing answers for the data directory: its lock files are stale once no process of a crashed server
// runs in it any more, whatever process ids they name now.
void PgLocalServer::clearStaleLocks()
{
    std::vector<pid_t> remnants;
    // Processes of a crashed server end by themselves once they notice that their main process is gone.
    for (int i = 0; i < 500 && !(remnants = processesIn(dataDir_)).empty(); ++i)
        pause();
    if (!remnants.empty())
        throw EDatabaseError(runningProcessesMessage(folder_, remnants));
    // The socket folder the crashed server used goes too, when it is one of the server's account.
    const QString pidFile = QDir(dataDir_).filePath(QStringLiteral("postmaster.pid"));
    const QString oldSockets = readPidFile(dataDir_).socketDir;
    uid_t owner = 0;
    if (!oldSockets.isEmpty() && pgfiles::entryAt(oldSockets, &owner) == pgfiles::Entry::Directory
        && owner == account_.uid) {
        const pgfiles::Folder sockets(oldSockets, true);
        if (sockets.isOpen()) {
            for (const QString& name :
                 {QStringLiteral(".s.PGSQL.%1").arg(kPort), QStringLiteral(".s.PGSQL.%1.lock").arg(kPort)})
                unlinkat(sockets.fd(), QFile::encodeName(name).constData(), 0);
            rmdir(QFile::encodeName(oldSockets).constData());
        }
    }
    QFile::remove(pidFile);
}

// ---- stopping ----

// How many clients other than the asking one the server has; -1 when it does not answer.
int PgLocalServer::otherClients() const
{
    if (socketDir_.isEmpty())
        return -1;
    const PgConnectionParams params = connectionParams(PgDeadline(kAskSeconds));
    const PgKeywordArrays arrays(params);
    const pg::ConnectionHandle conn(PQconnectdbParams(arrays.keys.data(), arrays.values.data(), 0));
    if (PQstatus(conn.get()) != CONNECTION_OK)
        return -1;
    const pg::ResultHandle res(PQexec(conn.get(), "select count(*) from pg_stat_activity "
                                                  "where backend_type = 'client backend' and pid <> pg_backend_pid()"));
    if (PQresultStatus(res.get()) != PGRES_TUPLES_OK || PQntuples(res.get()) != 1)
        return -1;
    return std::atoi(PQgetvalue(res.get(), 0, 0));
}

void PgLocalServer::stop()
{
    std::lock_guard<std::recursive_mutex> lock(registry().mutex);
    if (pid_ <= 0)
        return;
    const pid_t pid = pid_;
    pid_ = 0;
    if (pgprocess::alive(pid)) {
        const int others = otherClients();
        if (others > 0)
            return; // another program works on it: the last one out stops it
        if (others < 0 && ping(kAskSeconds) == PQPING_REJECT)
            return; // it is shutting down already, and stops when its last client goes
        if (others == 0) {
            // A smart shutdown: a client that comes in meanwhile keeps its session, and the server stops
            // when that client goes.
            kill(pid, SIGTERM);
            if (!waitUntilGone(pid, kStopSeconds))
                return;
        } else { // it does not answer: a fast shutdown, then harder
            kill(pid, SIGINT);
            if (!waitUntilGone(pid, kStopSeconds)) {
                kill(pid, SIGQUIT);
                if (!waitUntilGone(pid, 5))
                    kill(pid, SIGKILL);
            }
        }
    }
    rmdir(QFile::encodeName(socketDir_).constData());
}

QString PgLocalServer::logTail() const
{
    QByteArray text;
    QString problem;
    if (!pgfiles::readSmallFile(QDir(dataDir_).filePath(QStringLiteral("server.log")), 1 << 20, false, text, problem))
        return QStringLiteral("(no server log)");
    QStringList lines = QString::fromLocal8Bit(text).trimmed().split(u'\n');
    while (lines.size() > 6)
        lines.removeFirst();
    return lines.join(u'\n');
}

} // namespace db
