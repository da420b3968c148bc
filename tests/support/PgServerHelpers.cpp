/*
 * Runs the server's programs under an account they accept, sends single statements through a TAds,
 * and inspects server processes. What it knows of processes comes from Linux's /proc and from the
 * postmaster.pid file, read afresh on each call, so answers describe only that moment.
 */
#include "support/PgServerHelpers.h"
#include "db/postgres/server/PgLocalServer.h"

#include "db/postgres/AdsComponents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

OpenFolder::OpenFolder()
{
    // QTemporaryDir makes its folder for the owner only. Execute without read lets others reach a
    // path they know but not list the folder.
    QFile::setPermissions(dir_.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

int runAsServerAccount(const QString& program, const QStringList& args, const QByteArray& input, QByteArray* output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    const QString path = QDir(db::PgLocalServer::binDirectory()).filePath(program);
    // The "--" ends setpriv's own options, so the program's dashed arguments are left to it.
    if (geteuid() == 0)
        p.start(QStringLiteral("setpriv"),
                QStringList{QStringLiteral("--reuid=postgres"), QStringLiteral("--regid=postgres"),
                            QStringLiteral("--init-groups"), QStringLiteral("--"), path}
                    + args);
    else
        p.start(path, args);
    p.write(input);
    // Gives the program its end of input; one that reads to the end would otherwise wait until the
    // timeout.
    p.closeWriteChannel();
    // A program that could not be started also ends here, with output left untouched.
    if (!p.waitForFinished(120000))
        return -1;
    if (output)
        *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

std::unique_ptr<TAds> connectedTo(const QString& folder)
{
    auto ads = std::make_unique<TAds>();
    ads->Database->SetIsConnected(false);
    ads->Database->ConnectPath = folder;
    ads->Database->SetIsConnected(true);
    return ads;
}

int exec(TAds& ads, const QString& sql)
{
    ads.MainQuery->SetSQLText(sql);
    ads.MainQuery->ExecSQL();
    return ads.MainQuery->RowsAffected();
}

QVariant value(TAds& ads, const QString& sql)
{
    ads.MainQuery->SetSQLText(sql);
    ads.MainQuery->Open();
    // A result without rows gives an invalid QVariant.
    const QVariant v = ads.MainQuery->RecordCount() ? ads.MainQuery->Fields(0)->AsVariant() : QVariant();
    ads.MainQuery->Close();
    return v;
}

bool processAlive(pid_t pid)
{
    // Zero and negative ids mean process groups to these calls, so they are turned away first.
    // waitpid reaps an ended child of ours; for other processes it fails and signal 0 tests
    // existence without sending anything.
    if (pid <= 0 || waitpid(pid, nullptr, WNOHANG) == pid || kill(pid, 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray s = stat.readAll();
    // The name in parentheses may itself hold a parenthesis, so the last one counts: in "42 (a) b)
    // Z 1" it is at 8, and the state letter at 10.
    return s.mid(s.lastIndexOf(')') + 2, 1) != "Z";
}

bool waitGone(pid_t pid)
{
    // 3000 rounds of 10 ms make the 30 seconds.
    for (int i = 0; i < 3000 && processAlive(pid); ++i)
        usleep(10000);
    return !processAlive(pid);
}

namespace {

QList<QByteArray> pidFileLines(const QString& folder)
{
    QFile f(QDir(folder).filePath(QStringLiteral("pgdata/postmaster.pid")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().split('\n');
}

} // namespace

// Without a file value(0) is empty and converts to 0, which processAlive reports as not alive.
pid_t recordedServerPid(const QString& folder) { return pid_t(pidFileLines(folder).value(0).trimmed().toInt()); }

QString recordedSocketFolder(const QString& folder)
{
    // PostgreSQL writes its socket folder on the fifth line.
    return QFile::decodeName(pidFileLines(folder).value(4).trimmed());
}

std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> out;
    // The line breaks on both sides keep parent 12 from matching 123.
    const QByteArray line = "\nPPid:\t" + QByteArray::number(parent) + '\n';
    for (const QString& e : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(QStringLiteral("/proc/%1/status").arg(e));
        if (status.open(QIODevice::ReadOnly) && status.readAll().contains(line))
            out.push_back(pid_t(e.toInt()));
    }
    return out;
}

std::vector<pid_t> processesUnder(const QString& dir)
{
    std::vector<pid_t> out;
    // The cwd links hold resolved paths, so dir must be resolved too; a missing folder resolves to
    // an empty string.
    const QString root = QFileInfo(dir).canonicalFilePath();
    if (root.isEmpty())
        return out;
    for (const QString& e : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const pid_t pid = pid_t(e.toInt(&ok));
        if (!ok)
            continue;
        const QString cwd = QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(pid));
        // The added slash keeps /tmp/ab from counting as inside /tmp/a.
        if ((cwd == root || cwd.startsWith(root + u'/')) && processAlive(pid))
            out.push_back(pid);
    }
    return out;
}
