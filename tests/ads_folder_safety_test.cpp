// The Advantage slot opening database folders that someone else prepared: planted data directories,
// socket folders and connection files; a first start that is cut off; who may log in to the private
// server; its socket folders; and a server that does not answer.
#include "db/DatabaseError.h"
#include "db/postgres/AdsComponents.h"
#include "db/postgres/PgConnectionFile.h"
#include "db/postgres/server/PgLocalServer.h"
#include "engines/DbADS.h"
#include "support/PgServerHelpers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Plants a database folder on disk, points a TAds at it and compares the error text, the files and
// the running processes with what the plan expects. The cases of plantCases() build their folders
// from the small helpers at the top and leave processes and extra folders in a Planted, which one
// loop then checks and clears up. The later tests start real servers through connectedTo() and
// look at them from outside with psql, signals and the file system. Checks that need a second
// account run only as root. The cut-off start runs this same program again, with an environment
// variable that wakes the SafetyHelper test.
bool isRoot() { return geteuid() == 0; }

// The account the private server runs under: postgres when the tests run as root, else the tests' own.
uid_t serverUid()
{
    // The lookup gives null when there is no postgres account, and root's own id is then used.
    // serverGid() falls back the same way, so the two stay a pair.
    const passwd* pw = isRoot() ? getpwnam("postgres") : nullptr;
    return pw ? pw->pw_uid : geteuid();
}
gid_t serverGid()
{
    const passwd* pw = isRoot() ? getpwnam("postgres") : nullptr;
    return pw ? pw->pw_gid : getegid();
}

// Does nothing unless the tests run as root, since an ordinary account cannot give files away.
// lchown changes a link itself and not its target. A failed ASSERT here leaves only this helper,
// so the caller still goes on.
void giveTo(const QString& path, uid_t uid, gid_t gid)
{
    if (isRoot()) {
        ASSERT_EQ(lchown(QFile::encodeName(path).constData(), uid, gid), 0) << path.toStdString();
    }
}

// Replaces what the file held. The text reaches the disk when f goes out of scope, so it is
// complete once the helper returns. The file belongs to the account of the tests; a caller that
// needs another owner calls giveTo() afterwards.
void writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(text);
}

// Only the last folder of the path gets the mode and the owner; parents that mkpath makes on the
// way keep their defaults. The mode is set in a second step because mkpath's own result depends on
// the umask, and also so that a folder that already existed gets it.
void makeFolder(const QString& path, uid_t uid, gid_t gid, mode_t mode = 0700)
{
    ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0);
    giveTo(path, uid, gid);
}

// A data directory as an earlier start of the server's account could have left it (without a cluster).
void plantDataDirectory(const QString& folder, const QByteArray& version)
{
    // The folder gets the owner and the mode 0700 first, so that a case built on this differs from
    // a proper data directory only in what it changes afterwards.
    makeFolder(QDir(folder).filePath(QStringLiteral("pgdata")), serverUid(), serverGid());
    writeFile(QDir(folder).filePath(QStringLiteral("pgdata/PG_VERSION")), version);
}

// Every entry under the paths with its kind, mode and owner, links not followed.
std::map<QString, QString> snapshot(const QStringList& paths)
{
    std::map<QString, QString> out;
    for (const QString& root : paths) {
        auto add = [&out](const QString& p) {
            // lstat describes a link as a link, so one swapped for its target would show. An entry
            // reads like "100644 0:0 3" for a root-owned file of three bytes: kind and mode in
            // octal, owner, group, size. Only regular files carry a size; the others get 0.
            // Contents and times are not compared.
            struct stat st {};
            if (lstat(QFile::encodeName(p).constData(), &st) == 0)
                out[p] = QStringLiteral("%1 %2:%3 %4")
                             .arg(st.st_mode, 0, 8)
                             .arg(st.st_uid)
                             .arg(st.st_gid)
                             .arg(S_ISREG(st.st_mode) ? st.st_size : 0);
        };
        add(root);
        // QDir::System is needed for FIFOs, sockets and links to nothing, which Qt otherwise
        // leaves out. The iterator does not go down into linked folders, so a link's target has to
        // be listed as a path of its own.
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            add(it.next());
    }
    return out;
}

// What a planted folder holds besides its files: processes to end afterwards, other folders to watch.
struct Planted {
    QStringList watched;
    std::vector<std::unique_ptr<QProcess>> processes;
    QString marker; // a planted program would make this file
};

// A process that runs in the folder, as a server's main process would.
pid_t runIn(Planted& p, const QString& dir)
{
    // The process id is read after waitForStarted(), as there is none before, and ahead of the
    // move, which leaves the local pointer empty. The sleep ends by itself after two minutes if
    // the test never gets to kill it.
    auto process = std::make_unique<QProcess>();
    process->setWorkingDirectory(dir);
    process->start(QStringLiteral("sleep"), {QStringLiteral("120")});
    process->waitForStarted();
    const pid_t pid = pid_t(process->processId());
    p.processes.push_back(std::move(process));
    return pid;
}

// A lock file naming a live process in the data directory and the given socket folder.
void plantRunningServer(const QString& folder, Planted& p, const QString& socketFolder)
{
    plantDataDirectory(folder, "15\n");
    const QString data = QDir(folder).filePath(QStringLiteral("pgdata"));
    // The process must run before the lock file is written, since its id is the file's first line.
    // Its working directory is the data directory, which makes the planted id look like a server
    // that belongs there.
    const pid_t pid = runIn(p, data);
    // The layout is that of PostgreSQL's postmaster.pid, where the fifth line names the socket
    // folder and the last one the state. The empty line between them has to stay, or the later
    // lines move up.
    writeFile(QDir(data).filePath(QStringLiteral("postmaster.pid")),
              QByteArray::number(pid) + '\n' + QFile::encodeName(data) + "\n1700000000\n5432\n"
                  + QFile::encodeName(socketFolder) + "\n\n  5432001 0\nready   \n");
}

void writeConnectionFile(const QString& folder, const QByteArray& text)
{
    // The database folder does not exist yet when a case starts, and opening the file would fail
    // without it.
    QDir().mkpath(folder);
    writeFile(db::pgConnectionFilePath(folder), text);
}

// One row of the table. A row with needsRoot is passed over unless the tests run as root and the
// account nobody exists, so its plant function may use getpwnam("nobody") without a check. A null
// secret means there is no text to look for in the message.
struct PlantCase {
    const char* name;
    bool needsRoot;
    // Plants the folder (the database folder, made by the case).
    std::function<void(const OpenFolder&, const QString&, Planted&)> plant;
    // Parts the message must hold: %1 stands for the database folder, %2 for the test's temporary folder.
    QStringList expected;
    const char* secret; // never in the message
};

// Must stay the same text as in the planted files below. If only one of them changed, the check
// that the message leaves it out would pass without testing anything.
const char* const kSecret = "TopSecret";

std::vector<PlantCase> plantCases()
{
    // Makes the plant function of a case that is nothing but a connection file. The text is copied
    // into the returned function, which outlives this call. Several texts are picked to slip past
    // a simple look at the parsed settings: in libpq a later password='' replaces the earlier one,
    // and in u:Top/TopSecret@h the first slash would end the host part before the @ is seen.
    auto conf = [](const char* text) {
        return [t = QByteArray(text)](const OpenFolder&, const QString& f, Planted&) { writeConnectionFile(f, t); };
    };
    // The %1 stays in the text here and is filled in by the test, because the temporary folder is
    // made anew for each case.
    const QString confPath = QStringLiteral("%1/connection.conf");
    const QString versionPath = QStringLiteral("%1/pgdata/PG_VERSION");
    const QString dataPath = QStringLiteral("%1/pgdata");
    return {
        // ---- the server's version is data ----
        {"a PG_VERSION that leads to planted programs",
         false,
         [](const OpenFolder& d, const QString& f, Planted& p) {
             // The marker's path is written into the planted scripts, so any run of them leaves a
             // file that the test can find.
             p.marker = d.sub(QStringLiteral("ran"));
             const QString bin = d.sub(QStringLiteral("planted/bin"));
             QDir().mkpath(bin);
             for (const char* program : {"postgres", "initdb"}) {
                 const QString path = QDir(bin).filePath(QLatin1String(program));
                 writeFile(path, "#!/bin/sh\ntouch '" + QFile::encodeName(p.marker) + "'\n");
                 chmod(QFile::encodeName(path).constData(), 0755);
             }
             // Put into a path such as /usr/lib/postgresql/VERSION/bin, the three steps up reach
             // the root and the rest leads down again: with /tmp/t as temporary folder the result
             // is /tmp/t/planted/bin, where the scripts lie.
             plantDataDirectory(f, "../../.." + QFile::encodeName(d.sub(QStringLiteral("planted"))) + "\n");
         },
         {versionPath, QStringLiteral("major version")},
         nullptr},
        {"a PG_VERSION of a version that is not installed",
         false,
         [](const OpenFolder&, const QString& f, Planted&) { plantDataDirectory(f, "99\n"); },
         {versionPath, QStringLiteral("PostgreSQL 99"), QStringLiteral("not installed")},
         nullptr},
        {"an empty PG_VERSION",
         false,
         [](const OpenFolder&, const QString& f, Planted&) { plantDataDirectory(f, ""); },
         {versionPath, QStringLiteral("major version")},
         nullptr},
        {"a PG_VERSION with more than digits",
         false,
         [](const OpenFolder&, const QString& f, Planted&) { plantDataDirectory(f, "15; TopSecret\n"); },
         {versionPath, QStringLiteral("major version")},
         kSecret},
        {"a PG_VERSION that is a FIFO",
         false,
         [](const OpenFolder&, const QString& f, Planted&) {
             plantDataDirectory(f, "15\n");
             const QByteArray path = QFile::encodeName(QDir(f).filePath(QStringLiteral("pgdata/PG_VERSION")));
             // mkfifo fails on a name that is taken, so the regular file goes first. Opening a
             // FIFO to read waits for a writer, and none comes here: a connect that opened it
             // plainly would hang instead of failing.
             unlink(path.constData());
             mkfifo(path.constData(), 0644);
         },
         {versionPath, QStringLiteral("FIFO")},
         nullptr},
        {"a PG_VERSION that is a link",
         false,
         [](const OpenFolder& d, const QString& f, Planted&) {
             plantDataDirectory(f, "15\n");
             // The target holds the same valid text as a proper PG_VERSION, so the link itself is
             // the only thing left to object to.
             writeFile(d.sub(QStringLiteral("version")), "15\n");
             const QString path = QDir(f).filePath(QStringLiteral("pgdata/PG_VERSION"));
             QFile::remove(path);
             QFile::link(d.sub(QStringLiteral("version")), path);
         },
         {versionPath, QStringLiteral("symbolic link")},
         nullptr},

        // ---- links and foreign owners where the program makes or changes something ----
        {"a data directory that is a link to another folder",
         false,
         [](const OpenFolder& d, const QString& f, Planted& p) {
             const QString target = d.sub(QStringLiteral("elsewhere"));
             QDir().mkpath(target);
             // The mode differs from the 0700 of a data directory, so a chmod that went through
             // the link would show up in the snapshot.
             chmod(QFile::encodeName(target).constData(), 0755);
             QDir().mkpath(f);
             QFile::link(target, QDir(f).filePath(QStringLiteral("pgdata")));
             p.watched << target;
         },
         {dataPath, QStringLiteral("symbolic link")},
         nullptr},
        {"a data directory of another account",
         true,
         [](const OpenFolder&, const QString& f, Planted&) {
             plantDataDirectory(f, "15\n");
             const passwd* nobody = getpwnam("nobody");
             // Only the folder changes hands; PG_VERSION inside keeps its owner and a valid text.
             // The error must therefore come from the owner of the folder.
             giveTo(QDir(f).filePath(QStringLiteral("pgdata")), nobody->pw_uid, nobody->pw_gid);
         },
         {dataPath, QStringLiteral("belongs to the account nobody")},
         nullptr},
        {"a data directory without PG_VERSION",
         false,
         [](const OpenFolder&, const QString& f, Planted&) {
             makeFolder(QDir(f).filePath(QStringLiteral("pgdata")), serverUid(), serverGid());
             // The stray file makes the folder one with contents that are not a cluster. The
             // snapshot then shows whether it was deleted or built over.
             writeFile(QDir(f).filePath(QStringLiteral("pgdata/stray.txt")), "x");
         },
         {dataPath, QStringLiteral("holds no PG_VERSION")},
         nullptr},
        {"a running server's socket folder that is a link",
         false,
         [](const OpenFolder& d, const QString& f, Planted& p) {
             const QString real = d.sub(QStringLiteral("sockets"));
             // The real folder has the right owner and mode, which leaves the link in the lock
             // file's path as the only fault to report.
             makeFolder(real, serverUid(), serverGid());
             QFile::link(real, d.sub(QStringLiteral("sockets-link")));
             plantRunningServer(f, p, d.sub(QStringLiteral("sockets-link")));
             p.watched << real;
         },
         {QStringLiteral("%2/sockets-link"), QStringLiteral("symbolic link")},
         nullptr},
        {"a running server's socket folder of another account",
         true,
         [](const OpenFolder& d, const QString& f, Planted& p) {
             const passwd* nobody = getpwnam("nobody");
             makeFolder(d.sub(QStringLiteral("sockets")), nobody->pw_uid, nobody->pw_gid);
             plantRunningServer(f, p, d.sub(QStringLiteral("sockets")));
         },
         {QStringLiteral("%2/sockets"), QStringLiteral("nobody")},
         nullptr},

        // ---- the connection file is read safely ----
        {"a connection file that is a FIFO",
         false,
         [](const OpenFolder&, const QString& f, Planted&) {
             QDir().mkpath(f);
             mkfifo(QFile::encodeName(db::pgConnectionFilePath(f)).constData(), 0644);
         },
         {confPath, QStringLiteral("FIFO")},
         nullptr},
        {"a connection file that is a link to /dev/zero",
         false,
         [](const OpenFolder&, const QString& f, Planted&) {
             QDir().mkpath(f);
             // Reading /dev/zero never reaches an end, so a size limit checked after reading would
             // come too late. The expected word is "device" and not "link": what counts here is
             // the thing the link leads to.
             QFile::link(QStringLiteral("/dev/zero"), db::pgConnectionFilePath(f));
         },
         {confPath, QStringLiteral("device")},
         nullptr},
        {"a connection file that is a link to nothing",
         false,
         [](const OpenFolder& d, const QString& f, Planted&) {
             QDir().mkpath(f);
             // An existence test that follows links says false here, the same as for a folder with
             // no connection file, and that would start a private server. The case demands an
             // error instead.
             QFile::link(d.sub(QStringLiteral("gone.conf")), db::pgConnectionFilePath(f));
         },
         {confPath, QStringLiteral("symbolic link to nothing")},
         nullptr},
        {"a connection file that is a folder",
         false,
         [](const OpenFolder&, const QString& f, Planted&) { QDir().mkpath(db::pgConnectionFilePath(f)); },
         {confPath, QStringLiteral("folder")},
         nullptr},
        {"a connection file of 5 MB",
         false,
         [](const OpenFolder&, const QString& f, Planted&) {
             // 5 << 20 is 5242880 bytes, far over the limit of 65536.
             writeConnectionFile(f, "host=" + QByteArray(5 << 20, 'h') + " dbname=x user=y");
         },
         {confPath, QStringLiteral("larger than 64 KiB")},
         nullptr},

        // ---- a password never passes, and never shows ----
        {"a password followed by an empty one",
         false,
         conf("host=h password='TopSecret' password=''"),
         {confPath, QStringLiteral("holds a password")},
         kSecret},
        {"a password with a quote in it",
         false,
         conf("host=h password='a\"TopSecret'"),
         {confPath, QStringLiteral("holds a password")},
         kSecret},
        {"a URI password with a slash",
         false,
         conf("postgresql://u:Top/TopSecret@h/db"),
         {confPath, QStringLiteral("holds a password")},
         kSecret},
        {"an empty URI password",
         false,
         conf("postgresql://u:@h/db"),
         {confPath, QStringLiteral("holds a password")},
         nullptr},
        {"a URI password with a quote and a bad escape",
         false,
         conf("postgresql://u:a\"TopSecret%zz@h/db"),
         {confPath, QStringLiteral("valid connection string")},
         kSecret},
        {"an sslpassword",
         false,
         conf("host=h sslpassword=TopSecret"),
         {confPath, QStringLiteral("holds a password")},
         kSecret},
        {"a password without its key",
         false,
         conf("host=h TopSecret"),
         {confPath, QStringLiteral("valid connection string")},
         kSecret},
        {"a host name of 60000 characters",
         false,
         [](const OpenFolder&, const QString& f, Planted&) {
             // The whole text is 60039 bytes and so stays under the 64 KiB limit. It passes the
             // size check and tests instead that a message which may repeat the host name is kept
             // short.
             writeConnectionFile(f, "host=" + QByteArray(60000, 'h') + " dbname=x user=y connect_timeout=2");
         },
         {confPath},
         nullptr},
    };
}

// Each planted folder ends in one clear error naming the file or folder; nothing planted runs, no mode or
// owner changes, and nothing is made or deleted.
TEST(AdsFolderSafety, PlantedFoldersEndInOneClearErrorAndChangeNothing)
{
    const bool haveNobody = getpwnam("nobody") != nullptr;
    for (const PlantCase& c : plantCases()) {
        // Passes over this case alone; GTEST_SKIP would leave the test and drop the cases after
        // it.
        if (c.needsRoot && (!isRoot() || !haveNobody))
            continue; // another account is needed to plant it
        OpenFolder dir;
        const QString folder = dir.sub(QStringLiteral("Advantage"));
        Planted planted;
        c.plant(dir, folder, planted);
        const QStringList watched = QStringList{dir.path()} + planted.watched;
        // Taken after planting and before the TAds exists, so a difference later comes from the
        // connect.
        const auto before = snapshot(watched);

        TAds ads;
        ads.Database->ConnectPath = folder;
        QString message;
        try {
            // An exception of another type is not caught below and fails the test as well.
            ads.Database->SetIsConnected(true);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EDatabaseError& e) {
            message = e.Message;
        }
        for (const QString& part : c.expected) {
            // The marks are replaced by name and not with arg(), which fills the lowest number
            // present: "%2/sockets" has no %1 and would get the database folder. The copy is
            // needed because replace() changes the string in place.
            const QString expected =
                QString(part).replace(QLatin1String("%1"), folder).replace(QLatin1String("%2"), dir.path());
            EXPECT_TRUE(message.contains(expected))
                << c.name << ": \"" << expected.toStdString() << "\" not in: " << message.left(500).toStdString();
        }
        if (c.secret) {
            EXPECT_FALSE(message.contains(QLatin1String(c.secret))) << c.name << ": " << message.toStdString();
        }
        // Keeps a message readable even where the planted text is very long, as with the host name
        // of 60000 characters.
        EXPECT_LT(message.size(), 2500) << c.name;
        EXPECT_FALSE(ads.Database->IsConnected()) << c.name;
        EXPECT_EQ(snapshot(watched), before) << c.name << ": something in the folder changed";
        if (!planted.marker.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(planted.marker)) << c.name << ": a planted program ran";
        }
        // The planted sleeps run in the folder too, so their ids are taken out first. What is left
        // was started by the connect.
        std::vector<pid_t> running = processesUnder(dir.path());
        for (const auto& p : planted.processes)
            running.erase(std::remove(running.begin(), running.end(), pid_t(p->processId())), running.end());
        EXPECT_TRUE(running.empty()) << c.name << ": a process runs in the folder";
        // Done after the checks, since the lock files need their processes alive during the
        // connect, and before the temporary folder goes away at the end of the round.
        for (const auto& p : planted.processes) {
            p->kill();
            p->waitForFinished();
        }
    }
}

// ---- a first start that is cut off ----

TEST(SafetyHelper, Connects)
{
    // In an ordinary run the variable is not set and the test skips itself. The cut-off test below
    // sets it for its child process only.
    const QString folder = qEnvironmentVariable("TARNWICK_TEST_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the other program of a server test";
    auto ads = connectedTo(folder);
    std::printf("connected\n");
}

// Gives an empty string when nothing matches, which covers a database folder that does not exist
// yet. With several matches the first by name is taken.
QString halfBuiltIn(const QString& folder)
{
    const QStringList found =
        QDir(folder).entryList({QStringLiteral("pgdata.partial-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    return found.isEmpty() ? QString() : QDir(folder).filePath(found.first());
}

TEST(AdsFolderSafety, AFirstStartThatIsCutOffLeavesTheFolderUsable)
{
    OpenFolder dir;
    const QString folder = dir.sub(QStringLiteral("Advantage"));
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARNWICK_TEST_FOLDER"), folder);
    other.setProcessEnvironment(env);
    // Starts this very test program again, limited by the filter to the helper test, so that a
    // whole process can be killed without harm to the one that watches.
    other.start(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                {QStringLiteral("--gtest_filter=SafetyHelper.Connects")});
    ASSERT_TRUE(other.waitForStarted());
    // The program is killed while the data directory is being made.
    QString building;
    // Looks every 10 ms for up to 12000 rounds, about two minutes, and stops early if the child
    // ends. Waiting for PG_VERSION makes sure that the cluster is being written and not just its
    // folder made.
    for (int i = 0; i < 12000 && other.state() == QProcess::Running; ++i) {
        building = halfBuiltIn(folder);
        if (!building.isEmpty() && QFileInfo::exists(QDir(building).filePath(QStringLiteral("PG_VERSION"))))
            break;
        QThread::msleep(10);
    }
    // On Unix this is SIGKILL, which leaves the child no chance to tidy up.
    other.kill();
    other.waitForFinished();
    ASSERT_FALSE(building.isEmpty()) << "the first start was not caught making its data directory";
    // Killing the child does not end the programs it started. They get up to 30 seconds, because
    // one that still wrote to the folder would disturb the next connect.
    for (int i = 0; i < 3000 && !processesUnder(building).empty(); ++i) // the helpers of the cut-off start end
        QThread::msleep(10);
    // Without this the later check that the leftover is gone would prove nothing.
    ASSERT_TRUE(QFileInfo::exists(building));
    ASSERT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("pgdata"))))
        << "the half-built data directory was put in place";

    // The next connect removes what was left and makes the data directory afresh.
    auto ads = connectedTo(folder);
    // The query needs a complete cluster, so it shows that the data directory was really built
    // again and not only renamed.
    EXPECT_EQ(value(*ads, QStringLiteral("select count(*) from pg_database where datname = 'postgres'")).toInt(), 1);
    EXPECT_FALSE(QFileInfo::exists(building));
    EXPECT_EQ(halfBuiltIn(folder), QString());
}

// ---- who may log in ----

// Runs psql against the folder's server, as root or as nobody.
int psql(bool asNobody, const QString& socketFolder, const QString& role, QByteArray& output)
{
    const QString program = QDir(db::PgLocalServer::binDirectory()).filePath(QStringLiteral("psql"));
    // -X keeps a personal psqlrc from changing the output, -w makes psql fail instead of waiting
    // for a password, and -tAc prints the bare value, so a success reads "1".
    const QStringList args = {QStringLiteral("-X"),   QStringLiteral("-w"),
                              QStringLiteral("-h"),   socketFolder,
                              QStringLiteral("-U"),   role,
                              QStringLiteral("-d"),   QStringLiteral("postgres"),
                              QStringLiteral("-tAc"), QStringLiteral("select 1")};
    QProcess p;
    // The server's refusal arrives on the error channel, and the callers search for it in the
    // output.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // setpriv also changes the group and drops the extra ones; otherwise the process would keep
    // root's groups and might get in through them.
    if (asNobody)
        p.start(QStringLiteral("setpriv"),
                QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                            QStringLiteral("--clear-groups"), QStringLiteral("--"), program}
                    + args);
    else
        p.start(program, args);
    // After a minute without an end the result is -1 and output keeps what an earlier call put
    // there.
    if (!p.waitForFinished(60000))
        return -1;
    output = p.readAll();
    return p.exitCode();
}

TEST(AdsFolderSafety, OnlyTheWorkbenchsOwnAccountLogsInAsItsRole)
{
    if (!isRoot() || !getpwnam("nobody"))
        GTEST_SKIP() << "needs a second account to try";
    OpenFolder dir;
    const QString folder = dir.sub(QStringLiteral("Advantage"));
    auto ads = connectedTo(folder);
    const QString sockets = recordedSocketFolder(folder);
    // The socket folder on record in the database folder and the one the program uses must agree,
    // as psql is pointed at the first.
    ASSERT_EQ(sockets, ads->Database->LocalServer()->socketDirectory());

    // The workbench's account, as the workbench's role, the way README.md tells.
    QByteArray out;
    EXPECT_EQ(psql(false, sockets, QStringLiteral("tarnwick"), out), 0) << out.toStdString();
    EXPECT_EQ(out.trimmed(), QByteArray("1"));
    // Another role, even one that exists and may log in, is refused: the data directory's superuser too.
    EXPECT_EQ(value(*ads, QStringLiteral("select count(*) from pg_roles where rolname = 'tarnwick_admin' and "
                                         "rolcanlogin and rolsuper"))
                  .toInt(),
              1);
    for (const QString& role : {QStringLiteral("tarnwick_admin"), QStringLiteral("postgres")}) {
        // The wording shows where the refusal happens: no rule of pg_hba.conf matches the role, so
        // the login ends before the role's own rights count.
        EXPECT_NE(psql(false, sockets, role, out), 0);
        EXPECT_TRUE(out.contains("no pg_hba.conf entry")) << out.toStdString();
    }
    // Another account cannot reach the socket, and is refused even when the socket is opened to it.
    EXPECT_NE(psql(true, sockets, QStringLiteral("tarnwick"), out), 0) << out.toStdString();
    const QByteArray socketFolder = QFile::encodeName(sockets);
    const QByteArray socket = socketFolder + "/.s.PGSQL.5432";
    ASSERT_EQ(chmod(socketFolder.constData(), 0755), 0);
    ASSERT_EQ(chmod(socket.constData(), 0777), 0);
    // The result is kept and checked only after both modes are put back, so the socket is open to
    // others for this one call.
    const int rc = psql(true, sockets, QStringLiteral("tarnwick"), out);
    chmod(socket.constData(), 0700);
    chmod(socketFolder.constData(), 0700);
    EXPECT_NE(rc, 0);
    EXPECT_TRUE(out.contains("Peer authentication failed")) << out.toStdString();
}

// ---- socket folders ----

TEST(AdsFolderSafety, SocketFoldersAreMadeFreshAndEmptyOnesOfEarlierRunsGo)
{
    OpenFolder dir;
    const QString first = dir.sub(QStringLiteral("First"));
    auto one = connectedTo(first);
    // The parent of a real socket folder, so the leftovers land where the program makes its own.
    const QString base = QFileInfo(one->Database->LocalServer()->socketDirectory()).path();

    // Leftovers in the same place: only an old, empty one of the server's account goes.
    const QString second = dir.sub(QStringLiteral("Second"));
    struct Leftover {
        QString path;
        bool goes;
    };
    // The place is shared with other runs, and the process id keeps the names of two of them
    // apart.
    const QString tag = QString::number(getpid());
    const std::vector<Leftover> leftovers = {
        {QStringLiteral("%1/tarnwick-pg-old-empty-%2").arg(base, tag), true},
        {QStringLiteral("%1/tarnwick-pg-old-full-%2").arg(base, tag), false},
        {QStringLiteral("%1/tarnwick-pg-new-empty-%2").arg(base, tag), false},
    };
    for (const Leftover& l : leftovers)
        makeFolder(l.path, serverUid(), serverGid());
    // Written before the times are set, because adding a file renews the folder's modification
    // time and would make it look new.
    writeFile(leftovers[1].path + QStringLiteral("/.s.PGSQL.5432.lock"), "1\n");
    giveTo(leftovers[1].path + QStringLiteral("/.s.PGSQL.5432.lock"), serverUid(), serverGid());
    const timespec old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    // Sets back only the first two by an hour. The third stays new and has to survive although it
    // is empty: it could belong to a server that is just starting.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(leftovers[size_t(i)].path).constData(), old, 0), 0);
    // The folder an earlier version would have used for the second folder, made in the way by someone.
    const QString guessed =
        QStringLiteral("%1/tarnwick-pg-%2")
            .arg(base,
                 QString::fromLatin1(QCryptographicHash::hash(QFile::encodeName(second + QStringLiteral("/pgdata")),
                                                              QCryptographicHash::Sha1)
                                         .toHex()
                                         .left(16)));
    const passwd* nobody = getpwnam("nobody");
    // As root the folder goes to nobody, which makes it one the program cannot take over.
    // Otherwise it belongs to the tests' own account and is only in the way.
    makeFolder(guessed, nobody && isRoot() ? nobody->pw_uid : geteuid(),
               nobody && isRoot() ? nobody->pw_gid : getegid());

    // Starting a second server is what sets off the clearing. The first one still runs, so its
    // folder is in the same place meanwhile.
    auto two = connectedTo(second);
    EXPECT_EQ(value(*two, QStringLiteral("select 1")).toInt(), 1) << "a folder in the way blocks nothing";
    const QString sockets = two->Database->LocalServer()->socketDirectory();
    EXPECT_NE(sockets, one->Database->LocalServer()->socketDirectory());
    EXPECT_EQ(QFileInfo(sockets).path(), base);
    EXPECT_TRUE(QFileInfo(sockets).fileName().startsWith(QLatin1String("tarnwick-pg-")));
    for (const Leftover& l : leftovers)
        EXPECT_EQ(QFileInfo::exists(l.path), !l.goes) << l.path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(guessed));
    // These folders lie beside the servers' socket folders and not under dir, so they are removed
    // by hand.
    for (const Leftover& l : leftovers)
        QDir(l.path).removeRecursively();
    QDir(guessed).removeRecursively();
}

// ---- a server that does not answer ----

TEST(AdsFolderSafety, AFrozenServerHoldsAConnectUpForTheConnectTimeOnly)
{
    OpenFolder dir;
    const QString folder = dir.sub(QStringLiteral("Advantage"));
    auto first = connectedTo(folder);
    // Read while connected. The server has to outlive the disconnect that follows, or the SIGSTOP
    // would find no process.
    const pid_t server = first->Database->LocalServer()->serverPid();
    first->Database->SetIsConnected(false);
    // A stopped process still exists and its socket still takes connections, which the kernel
    // queues, but no answer comes. Only a time limit can end the connect below.
    ASSERT_EQ(kill(server, SIGSTOP), 0);

    QElapsedTimer timer;
    timer.start();
    TAds second;
    second.Database->ConnectPath = folder;
    try {
        second.Database->SetIsConnected(true);
        ADD_FAILURE() << "connected to a frozen server";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message.contains(folder)) << e.what();
        // The process id in the message lets a user find the server that hangs; a general "no
        // connection" would not do.
        EXPECT_TRUE(e.Message.contains(QStringLiteral("still running (process ids %1)").arg(server))) << e.what();
    }
    const qint64 waited = timer.elapsed();
    // The time is recorded in the test report and not checked against a limit, so a slow machine
    // does not fail the test.
    RecordProperty("frozen_server_connect_ms", int(waited));
    std::printf("a connect to a frozen server gave up after %lld ms\n", static_cast<long long>(waited));
    // Has to come before the reset: a stopped process does not act on a request to end until it is
    // continued, and the wait below would run out.
    kill(server, SIGCONT);
    first.reset();
    EXPECT_TRUE(waitGone(server));
}

} // namespace
