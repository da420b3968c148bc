#pragma once
// A PostgreSQL primary of a test's own on a free 127.0.0.1 port, and streaming standbys of it made with
// pg_basebackup -R, from the server programs of /usr/lib/postgresql/15/bin. Clients log in over TCP with
// a password that only the test knows (its own PGPASSFILE); the server's account reaches it through a
// socket folder private to that account, which is how the standbys copy and follow it. Everything is
// stopped and removed with the object.
#include <QString>
#include <QTemporaryDir>
#include <vector>

class LoopbackCluster {
public:
    // Why the cluster cannot be made here (a server program is missing); empty when it can.
    static QString MissingPrograms();

    // Makes and starts the primary; Failure() says why when it did not.
    LoopbackCluster();
    ~LoopbackCluster();
    LoopbackCluster(const LoopbackCluster&) = delete;
    LoopbackCluster& operator=(const LoopbackCluster&) = delete;

    const QString& Failure() const { return failure_; }
    // Copies the primary as it is now into a standby that follows it, started on a port of its own. False,
    // with Failure() set, when it could not.
    bool AddStandby();

    int PrimaryPort() const { return ports_.front(); }
    int StandbyPort(size_t i = 0) const { return ports_.at(i + 1); }
    const QString& User() const { return user_; }
    // A database folder (made under Folders()) whose connection file holds "host=127.0.0.1 ... <extra>",
    // naming the ports given.
    QString Folder(const std::vector<int>& ports, const QString& extra = QString());
    QString Folders() const { return folders_.path(); }

private:
    bool start(const QString& data, int port, const QString& sockets);

    QTemporaryDir dir_;     // data directories and socket folders, for the server's account
    QTemporaryDir folders_; // the database folders and the password file, the test's own
    QString user_ = QStringLiteral("cluster_admin");
    QString failure_;
    std::vector<QString> data_;
    std::vector<int> ports_;
    QString primarySockets_;
    int folderCount_ = 0;
};
