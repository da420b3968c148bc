#pragma once
// The private PostgreSQL server of a database folder. Its data directory lives inside the folder; it
// listens only on a Unix socket in a folder that belongs to the server's account alone (no TCP port).
// A folder's server is shared by everything in the process that uses the folder and stops when the last
// holder lets it go, or when the program ends (also when it is killed). A server of the folder that is
// already running is used and from then on owned; stale lock files of a crashed server are cleared.
#include "db/postgres/PgProcess.h"
#include "db/postgres/PostgresDriver.h"

#include <QString>
#include <memory>

namespace db {

class PgLocalServer {
public:
    // The running server of the folder; the first use makes the data directory, and the server is
    // started when it is not running. Raises EDatabaseError naming what failed.
    static std::shared_ptr<PgLocalServer> acquire(const QString& folder);
    ~PgLocalServer();
    PgLocalServer(const PgLocalServer&) = delete;
    PgLocalServer& operator=(const PgLocalServer&) = delete;

    // The settings a client connects with.
    PgConnectionParams connectionParams() const;
    // Starts the server again when it is no longer answering (it was stopped or it crashed).
    void ensureRunning();
    // Fast shutdown (open transactions roll back), waiting until the server has ended.
    void stop();
    bool running() const;

    QString folder() const { return folder_; }
    QString dataDirectory() const { return dataDir_; }
    QString socketDirectory() const { return socketDir_; }
    // The process id of the server's main process, 0 when it is not running.
    pid_t serverPid() const { return pid_; }

    // Where initdb and postgres are: TARNWICK_PG_BINDIR when set, else the Debian package folders.
    static QString binDirectory(const QString& dataDirectory = QString());
    static QString dataDirectoryName() { return QStringLiteral("pgdata"); }
    static QString superUser() { return QStringLiteral("tarnwick"); }

private:
    explicit PgLocalServer(const QString& folder);
    void start();
    void initialize(const QString& binDir);
    void makeSocketDirectory();
    void clearStaleLocks();
    int ping() const;
    QString logTail() const;

    QString folder_;
    QString dataDir_;
    QString socketDir_;
    pgprocess::Account account_;
    pid_t pid_ = 0;
};

} // namespace db
