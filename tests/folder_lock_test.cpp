// One Tarnwick at a time in a database folder: the lock file itself, a second program refused on each engine
// (remote-connection folders too) while this process holds the folder, the lock let go when its holder is
// killed, the same process connecting to a folder again, and the window going back when its pick is in use.
#include "db/Database.h"
#include "db/postgres/PgConnectionFile.h"
#include "db/postgres/server/PgLocalServer.h"
#include "engines/BackEnds.h"
#include "engines/EngineBackEnd.h"
#include "engines/EngineDescriptor.h"
#include "rtl/Exceptions.h"
#include "rtl/FolderLock.h"
#include "support/PgServerHelpers.h"
#include "support/ProgramRun.h"
#include "support/WindowFixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString inUse(const QString& folder, qint64 pid)
{
    return QStringLiteral("%1 is in use by another Tarnwick (pid %2)").arg(QDir::toNativeSeparators(folder)).arg(pid);
}

QString lockFile(const QString& folder) { return QDir(folder).filePath(TFolderLock::FileName()); }

// True when anyone holds the folder's lock, this process included: a lock taken through another opening of
// the file stands against one's own.
bool locked(const QString& folder)
{
    const int fd = open(QFile::encodeName(lockFile(folder)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool busy = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return busy;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(data);
}

// ---- the lock file ----

TEST(FolderLock, SharedWithinTheProcessByCanonicalPathUntilTheLastShareGoes)
{
    TempFolder dir;
    const QString folder = dir.sub(QStringLiteral("db")); // made by the lock
    QDir().mkpath(dir.sub(QStringLiteral("other")));
    ASSERT_TRUE(QFile::link(folder, dir.sub(QStringLiteral("link"))));

    TFolderLock first = TFolderLock::Take(folder);
    EXPECT_TRUE(first.Held());
    EXPECT_TRUE(locked(folder));
    EXPECT_EQ(readAll(lockFile(folder)), QByteArray::number(qint64(getpid())) + '\n');
    struct stat st {};
    ASSERT_EQ(lstat(QFile::encodeName(lockFile(folder)).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_TRUE((st.st_mode & 07777) == 0644 || (st.st_mode & 07777) == 0600) << std::oct << st.st_mode;

    // The same folder by other spellings is the same lock, shared.
    TFolderLock second = TFolderLock::Take(dir.sub(QStringLiteral("other/../db")));
    TFolderLock third = TFolderLock::Take(dir.sub(QStringLiteral("link")));
    EXPECT_FALSE(QFileInfo::exists(dir.sub(QStringLiteral("link/db")))); // nothing made beside it
    first.Release();
    EXPECT_FALSE(first.Held());
    first.Release(); // a second release of the same share changes nothing
    EXPECT_TRUE(locked(folder));
    second = TFolderLock(); // a share given up by assignment
    EXPECT_TRUE(locked(folder));
    TFolderLock moved(std::move(third));
    EXPECT_FALSE(third.Held());
    EXPECT_TRUE(locked(folder));
    moved.Release();
    EXPECT_FALSE(locked(folder));
    // Let go, it can be taken again.
    TFolderLock again = TFolderLock::Take(folder);
    EXPECT_TRUE(locked(folder));
}

TEST(FolderLock, AnotherHoldersLockIsRefusedNamingThePidInTheFile)
{
    TempFolder dir;
    const QString folder = dir.sub(QStringLiteral("db"));
    QDir().mkpath(folder);
    // Another program's lock: another opening of the file, with a longer id than ours in it.
    writeFile(lockFile(folder), "4242424242\nleft over\n");
    const int other = open(QFile::encodeName(lockFile(folder)).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    try {
        TFolderLock lock = TFolderLock::Take(folder);
        ADD_FAILURE() << "taken while held";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, inUse(folder, 4242424242LL));
    }
    // The refusal changed nothing in the file.
    EXPECT_EQ(readAll(lockFile(folder)), QByteArray("4242424242\nleft over\n"));
    close(other);
    TFolderLock lock = TFolderLock::Take(folder);
    EXPECT_EQ(readAll(lockFile(folder)), QByteArray::number(qint64(getpid())) + '\n');
}

TEST(FolderLock, OnlyARegularFileServesAsTheLockFile)
{
    struct Case {
        const char* name;
        const char* kind; // in the message
        std::function<void(const QString& lock, const QString& outside)> plant;
    };
    const Case cases[] = {
        {"a link to a regular file", "a symbolic link",
         [](const QString& lock, const QString& outside) {
             writeFile(outside, "keep\n");
             ASSERT_TRUE(QFile::link(outside, lock));
         }},
        {"a link to nothing", "a symbolic link",
         [](const QString& lock, const QString& outside) { ASSERT_TRUE(QFile::link(outside, lock)); }},
        {"a folder", "a folder", [](const QString& lock, const QString&) { ASSERT_TRUE(QDir().mkpath(lock)); }},
        {"a FIFO", "a FIFO",
         [](const QString& lock, const QString&) { ASSERT_EQ(mkfifo(QFile::encodeName(lock).constData(), 0644), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const QString folder = dir.sub(QStringLiteral("db"));
        QDir().mkpath(folder);
        const QString outside = dir.sub(QStringLiteral("outside"));
        c.plant(lockFile(folder), outside);
        const QByteArray outsideBefore = readAll(outside);
        const bool outsideExisted = QFileInfo::exists(outside);
        try {
            TFolderLock lock = TFolderLock::Take(folder);
            ADD_FAILURE() << "taken";
        } catch (const EFileError& e) {
            EXPECT_TRUE(e.Message.contains(QDir::toNativeSeparators(lockFile(folder)))) << e.Message.toStdString();
            EXPECT_TRUE(e.Message.contains(QStringLiteral("is %1, not a regular file").arg(QLatin1String(c.kind))))
                << e.Message.toStdString();
        }
        EXPECT_EQ(QFileInfo::exists(outside), outsideExisted);
        EXPECT_EQ(readAll(outside), outsideBefore);
    }
}

// ---- the engines: another program on a folder this process holds ----

struct LockCase {
    const char* name;
    const TEngineDescriptor* engine;
    bool remote; // a folder with a connection file
};

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

const LockCase kCases[] = {
    {"sqlite", &DBISAMEngine, false},
    {"firebird", &BDEEngine, false},
    {"postgres", &AdvantageEngine, false},
    {"postgres_remote", &AdvantageEngine, true},
};

ProgramOutcome run(const QStringList& args) { return RunProgram(QStringList{QStringLiteral("run")} + args); }

// This test program run again as another program that connects a back-end to the folder and holds on until
// it is killed.
class OtherHolder {
public:
    OtherHolder(const QString& entry, const QString& folder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TARNWICK_TEST_LOCK_ENTRY"), entry);
        env.insert(QStringLiteral("TARNWICK_TEST_LOCK_FOLDER"), folder);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Not this process's current folder: a window test may have left it in a folder since removed.
        process.setWorkingDirectory(QCoreApplication::applicationDirPath());
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=FolderLockHolder.ConnectsAndHoldsOn")});
        while (!output.contains("holding") && process.waitForReadyRead(120000))
            output += process.readAll();
    }
    ~OtherHolder() { killNow(); }
    bool holding() const { return output.contains("holding"); }
    qint64 pid() const { return process.processId(); }
    void killNow()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished();
    }
    QProcess process;
    QByteArray output;
};

TEST(FolderLockHolder, ConnectsAndHoldsOn)
{
    const QString folder = qEnvironmentVariable("TARNWICK_TEST_LOCK_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the other program of a lock test";
    const std::unique_ptr<TEngineBackEnd> engine = CreateBackEnd(qEnvironmentVariable("TARNWICK_TEST_LOCK_ENTRY"));
    ASSERT_NE(engine, nullptr);
    engine->Connect(folder);
    std::printf("holding\n");
    std::fflush(stdout);
    for (;;)
        pause();
}

class FolderLockEngines : public ::testing::TestWithParam<LockCase> {
protected:
    void SetUp() override
    {
        EnsureApplication();
        // A remote folder's server: the private server of a folder of its own, reached through its socket.
        if (GetParam().remote)
            server_ = db::PgLocalServer::acquire(dir.sub(QStringLiteral("server")));
    }
    void TearDown() override { server_.reset(); }

    // A database folder of the case's kind.
    QString makeFolder(const QString& name)
    {
        const QString folder = dir.sub(name);
        QDir().mkpath(folder);
        if (GetParam().remote) {
            QStringList settings;
            for (const auto& [key, value] : server_->connectionParams())
                if (key == "host" || key == "port" || key == "user" || key == "dbname")
                    settings << QStringLiteral("%1=%2").arg(QString::fromUtf8(key), QString::fromUtf8(value));
            writeFile(db::pgConnectionFilePath(folder), settings.join(u' ').toUtf8() + '\n');
        }
        return folder;
    }
    std::unique_ptr<TEngineBackEnd> backEnd() const { return CreateBackEnd(QLatin1String(GetParam().engine->Slot)); }
    // run --test insert on the folder: it connects first, then finds no ATable.
    ProgramOutcome insertInto(const QString& folder) const
    {
        return run({QStringLiteral("--engine"), QLatin1String(GetParam().engine->Id), QStringLiteral("--database"),
                    folder, QStringLiteral("--test"), QStringLiteral("insert"), QStringLiteral("--records"),
                    QStringLiteral("10")});
    }
    static void expectConnected(const ProgramOutcome& o)
    {
        EXPECT_EQ(o.exitCode, 1) << o.err.toStdString();
        EXPECT_TRUE(o.err.contains(QStringLiteral("ATable does not exist"))) << o.err.toStdString();
    }

    OpenFolder dir; // the private server's account can pass through it
    std::shared_ptr<db::PgLocalServer> server_;
};

TEST_P(FolderLockEngines, AnotherRunIsRefusedBeforeAnyTestWhileThisProcessHoldsTheFolder)
{
    const QString held = makeFolder(QStringLiteral("held"));
    const QString free = makeFolder(QStringLiteral("free"));
    auto holder = backEnd();
    holder->Connect(held);
    ASSERT_TRUE(holder->DatabaseComponent()->Connected());

    const ProgramOutcome refused = insertInto(held);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(inUse(held, getpid()))) << refused.err.toStdString();
    EXPECT_FALSE(refused.err.contains(QStringLiteral("ATable"))) << refused.err.toStdString();
    EXPECT_FALSE(refused.out.contains(QStringLiteral("[ "))) << refused.out.toStdString();
    EXPECT_TRUE(holder->DatabaseComponent()->Connected());

    // Side by side on another folder.
    expectConnected(insertInto(free));

    // Let go with the back-end, the folder is the other program's.
    holder.reset();
    EXPECT_FALSE(locked(held));
    expectConnected(insertInto(held));
}

TEST_P(FolderLockEngines, TheSameProcessConnectsAgainAndLetsGoOfTheFolderItLeaves)
{
    const QString first = makeFolder(QStringLiteral("first"));
    const QString second = makeFolder(QStringLiteral("second"));
    auto a = backEnd();
    a->Connect(first);
    // A second back-end of the process on the same folder, and a reconnect of the first.
    auto b = backEnd();
    b->Connect(first);
    a->Connect(first);
    EXPECT_TRUE(a->DatabaseComponent()->Connected());
    EXPECT_TRUE(b->DatabaseComponent()->Connected());
    b.reset();
    EXPECT_TRUE(locked(first));
    // A database change leaves the first folder.
    a->Connect(second);
    EXPECT_FALSE(locked(first));
    EXPECT_TRUE(locked(second));
    a.reset();
    EXPECT_FALSE(locked(second));
}

TEST_P(FolderLockEngines, AKilledHoldersLockGoesWithIt)
{
    const QString folder = makeFolder(QStringLiteral("db"));
    OtherHolder other(QLatin1String(GetParam().engine->Slot), folder);
    ASSERT_TRUE(other.holding()) << other.output.toStdString();

    auto engine = backEnd();
    try {
        engine->Connect(folder);
        ADD_FAILURE() << "connected to a folder another program holds";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, inUse(folder, other.pid()));
    }
    EXPECT_FALSE(engine->DatabaseComponent()->Connected());

    other.killNow();
    engine->Connect(folder);
    EXPECT_TRUE(engine->DatabaseComponent()->Connected());
    EXPECT_EQ(readAll(lockFile(folder)), QByteArray::number(qint64(getpid())) + '\n');
}

INSTANTIATE_TEST_SUITE_P(Engines, FolderLockEngines, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

// ---- the window ----

class FolderLockWindow : public WindowFixture {};

TEST_F(FolderLockWindow, AFolderInUseElsewhereIsRefusedAndTheWindowStaysInItsFolder)
{
    TMainForm& f = Start();
    const QString before = f.DatabasePath;
    const QString held = app.sub(QStringLiteral("Held"));
    OtherHolder other(QLatin1String(DBISAMEngine.Slot), held);
    ASSERT_TRUE(other.holding()) << other.output.toStdString();

    dialogs.folderAnswers = {held};
    dialogs.boxAnswers = {mbOK};
    Trigger("ac_DataDatabase");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].type, TMsgType::Error);
    EXPECT_EQ(dialogs.boxes[0].text, inUse(held, other.pid()));
    EXPECT_EQ(f.DatabasePath, before);
    EXPECT_EQ(WindowFrame(f).databaseCombo()->currentText(), before);
    EXPECT_EQ(WindowFrame(f).databaseCombo()->findText(held), -1);
    EXPECT_TRUE(f.CurrentEngine()->DatabaseComponent()->Connected());
    EXPECT_TRUE(locked(before));

    // Once the other program is gone the folder opens, and the window lets go of the one it left.
    other.killNow();
    dialogs.folderAnswers = {held};
    Trigger("ac_DataDatabase");
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.DatabasePath, held);
    EXPECT_TRUE(locked(held));
    EXPECT_FALSE(locked(before));

    // An engine switch leaves the folder too.
    WindowFrame(f).engineCombo()->setCurrentIndex(1);
    f.Guarded([&f] { f.DBEngineComboChange(); });
    EXPECT_EQ(f.CurrentEngine()->Name, QStringLiteral("BDE"));
    EXPECT_FALSE(locked(held));
    EXPECT_TRUE(locked(f.DatabasePath));
}

} // namespace
