#pragma once
// The private PostgreSQL server of a database folder. Its data directory lives inside the folder; it
// listens only on a Unix socket in a folder made afresh for each start, under a name nobody can guess,
// that belongs to the server's account alone (no TCP port); the server's own postmaster.pid names that
// folder for every other program. Only the account the workbench runs as may log in, as the workbench's
// role, which is no superuser. A folder's server is shared by everything in the process that uses the
// folder; a program that lets it go stops it only when no other client is connected, and a program that
// ends without letting it go (also one that is killed) leaves it to stop once its last client has gone. A
// server of the folder that is already running is used; stale lock files of a crashed server are cleared.
#include "db/ConnectCancel.h"
#include "db/postgres/PostgresDriver.h"
#include "db/postgres/server/PgProcess.h"

#include <QString>
#include <chrono>
#include <memory>

namespace db {

namespace pgfiles {
class Folder;
}

// The moment by which a connect must be done. A connect that was cancelled (db/ConnectCancel.h) is past
// every deadline.
class PgDeadline {
public:
    explicit PgDeadline(int seconds) : end_(std::chrono::steady_clock::now() + std::chrono::seconds(seconds)) {}
    bool passed() const { return std::chrono::steady_clock::now() >= end_ || ConnectCancelled(); }
    // Whole seconds left, at least 1 (a connect timeout of 0 would wait for ever).
    int secondsLeft() const;

private:
    std::chrono::steady_clock::time_point end_;
};

class PgLocalServer {
public:
    // How long a connect waits for a server that does not answer.
    static constexpr int connectSeconds = 10;

    // The running server of the folder; the first use makes the data directory, and the server is
    // started when it is not running. Raises EDatabaseError naming what failed.
    static std::shared_ptr<PgLocalServer> acquire(const QString& folder);
    static std::shared_ptr<PgLocalServer> acquire(const QString& folder, const PgDeadline& deadline);
    ~PgLocalServer();
    PgLocalServer(const PgLocalServer&) = delete;
    PgLocalServer& operator=(const PgLocalServer&) = delete;

    // The settings a client connects with; the connect gives up when the deadline has passed.
    PgConnectionParams connectionParams() const;
    PgConnectionParams connectionParams(const PgDeadline& deadline) const;
    // Starts the server again when it is no longer answering (it was stopped or it crashed).
    void ensureRunning(const PgDeadline& deadline);
    // Stops the server unless another client is connected to it; waits until it has ended.
    void stop();
    bool running() const;

    QString folder() const { return folder_; }
    QString dataDirectory() const { return dataDir_; }
    QString socketDirectory() const { return socketDir_; }
    // The process id of the server's main process, 0 when it is not running.
    pid_t serverPid() const { return pid_; }

    // Where initdb and postgres are: TARNWICK_PG_BINDIR when set, else the Debian package folders.
    static QString binDirectory();
    static QString dataDirectoryName() { return QStringLiteral("pgdata"); }
    // The role the workbench logs in as (db/postgres/server/PgRoles.h): it owns the database and is no
    // superuser.
    static QString workbenchRole();

private:
    explicit PgLocalServer(const QString& folder);
    void start(const PgDeadline& deadline);
    void startLocked(const pgfiles::Folder& folder, const PgDeadline& deadline);
    void launch(const QString& binDir);
    QString removeHalfBuilt(const pgfiles::Folder& folder) const;
    bool dataDirectoryExists() const;
    QString serverPrograms() const;
    void initialize(const pgfiles::Folder& folder, const QString& binDir);
    void writeAccessRules(int dataDirFd, const QString& dataDir) const;
    bool takeOverRunning(const PgDeadline& deadline);
    void checkSocketDirectory(const QString& dir) const;
    void makeSocketDirectory();
    void clearStaleLocks();
    int ping(int timeoutSeconds) const;
    int otherClients() const;
    QString logTail() const;

    QString folder_;
    QString dataDir_;
    QString socketDir_;
    pgprocess::Account account_;
    pid_t pid_ = 0;
};

} // namespace db
