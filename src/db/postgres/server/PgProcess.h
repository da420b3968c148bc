#pragma once
// Running the PostgreSQL server programs: as the current account, or as the postgres account when the
// program runs as root (the server refuses to run as root). Arguments go to the program as they are,
// never through a shell.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <sys/types.h>
#include <vector>

namespace db::pgprocess {

struct Account {
    QString name;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    bool switchTo = false; // false: the current account
};

// The account the server runs under; raises EDatabaseError when the program runs as root and there is
// no postgres account.
Account serverAccount();

// Whether the account can pass through every folder on the way to path (and path itself).
// On failure, blocked names the first folder that is closed to it.
bool canReach(const Account& account, const QString& path, QString& blocked);

// Runs the program to its end; returns its exit code (-1 when it could not run) and its output. The
// program is killed when this program ends before it.
int run(const Account& account, const QString& program, const QStringList& args, QByteArray& output);

// Starts the program without waiting for it, stdout and stderr going to logFile (made afresh, never through
// a link). It is sent SIGTERM when this program ends, however it ends. Returns its process id; raises
// EDatabaseError when it cannot be started.
pid_t spawn(const Account& account, const QString& program, const QStringList& args, const QString& logFile);

// True while the process exists (a zombie counts as ended); reaps it when it is a child of ours.
bool alive(pid_t pid);

} // namespace db::pgprocess
