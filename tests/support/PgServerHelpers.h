#pragma once
// Helpers of the tests of the Advantage slot's private server: folders the server's account can reach,
// back-ends connected to them, and looking at the processes a server runs.
#include "engines/DbADS.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <sys/types.h>
#include <vector>

// A temporary folder the server's account can pass through (it runs as postgres when the tests run as root).
class OpenFolder {
public:
    OpenFolder();
    QString path() const { return dir_.path(); }
    QString sub(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// Runs one of the server's programs (initdb, postgres, pg_ctl) as the server's account, postgres when the
// tests run as root (the server refuses root), with the input; its exit code and merged output, -1 when
// it did not end within two minutes or ended by a signal.
int runAsServerAccount(const QString& program, const QStringList& args, const QByteArray& input = QByteArray(),
                       QByteArray* output = nullptr);

std::unique_ptr<TAds> connectedTo(const QString& folder);
int exec(TAds& ads, const QString& sql);
QVariant value(TAds& ads, const QString& sql);

// True while the process exists and is no zombie.
bool processAlive(pid_t pid);
// Waits up to 30 seconds for the process to end.
bool waitGone(pid_t pid);
// The process id in the folder's pgdata/postmaster.pid, 0 when there is none.
pid_t recordedServerPid(const QString& folder);
// The socket folder in the folder's pgdata/postmaster.pid.
QString recordedSocketFolder(const QString& folder);
std::vector<pid_t> childrenOf(pid_t parent);
// Processes whose working folder is dir or lies inside it (a server and its children run in their data
// directory).
std::vector<pid_t> processesUnder(const QString& dir);
