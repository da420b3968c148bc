// The Advantage slot on its local connection: components, the private server's life, the PostgreSQL
// driver's own behaviour, and bad input.
#include "db/DataSource.h"
#include "db/DatabaseError.h"
#include "db/RowBuffer.h"
#include "db/postgres/AdsComponents.h"
#include "db/postgres/PgText.h"
#include "db/postgres/PostgresDriver.h"
#include "db/postgres/server/PgLocalServer.h"
#include "engines/DbADS.h"
#include "engines/EngineOperations.h"
#include "support/PgServerHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Kills a server the hard way, its main process and every child of it, as a machine crash would.
void killServer(pid_t pid)
{
    const std::vector<pid_t> children = childrenOf(pid);
    kill(pid, SIGKILL);
    for (pid_t c : children)
        kill(c, SIGKILL);
    for (pid_t c : children)
        waitGone(c);
    waitGone(pid);
}

// While it lives, the servers that crashed runs leave behind become children of this process, so that they
// are reaped when they end (the system's first process may not do it).
class AdoptOrphans {
public:
    AdoptOrphans() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~AdoptOrphans()
    {
        for (int i = 0; i < 500; ++i) {
            bool waiting = false;
            for (pid_t c : childrenOf(getpid()))
                if (waitpid(c, nullptr, WNOHANG) == 0)
                    waiting = true;
            if (!waiting)
                break;
            usleep(10000);
        }
        prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
};

// Runs this test program again as another program that works on the folder: by default it connects and
// holds on until it is killed.
class OtherProgram {
public:
    explicit OtherProgram(const QString& folder, const char* helper = "ConnectsAndHoldsOn")
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TARNWICK_TEST_HOLD_FOLDER"), folder);
        process.setProcessEnvironment(env);
        process.start(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                      {QStringLiteral("--gtest_filter=HoldHelper.%1").arg(QLatin1String(helper))});
        while (!output.contains("holding") && process.waitForReadyRead(120000))
            output += process.readAll();
    }
    ~OtherProgram() { kill(); }
    void kill()
    {
        process.kill();
        process.waitForFinished();
    }
    QProcess process;
    QByteArray output;
};

TEST(HoldHelper, ConnectsAndHoldsOn)
{
    const QString folder = qEnvironmentVariable("TARNWICK_TEST_HOLD_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the other program of a server test";
    auto ads = connectedTo(folder);
    exec(*ads, QStringLiteral("CREATE TABLE IF NOT EXISTS Survivors (ID INTEGER PRIMARY KEY)"));
    exec(*ads, QStringLiteral("INSERT INTO Survivors VALUES (%1)").arg(getpid()));
    std::printf("holding\n");
    std::fflush(stdout);
    for (;;)
        pause();
}

// Connects, reads, and ends as a program ends normally.
TEST(HoldHelper, ConnectsAndLeaves)
{
    const QString folder = qEnvironmentVariable("TARNWICK_TEST_HOLD_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the other program of a server test";
    auto ads = connectedTo(folder);
    std::printf("read %d\n", value(*ads, QStringLiteral("select count(*) from pg_class")).toInt() > 0);
    std::printf("holding\n");
    std::fflush(stdout);
}

TEST(AdsBackEnd, CreatesItsComponentsWithTheirNames)
{
    TAds e;
    EXPECT_EQ(e.Name, QStringLiteral("ADS"));
    EXPECT_EQ(e.EngineName, QStringLiteral("Advantage"));
    EXPECT_EQ(e.EngineVersion, QStringLiteral("5.7"));
    EXPECT_EQ(e.Database->Name, QStringLiteral("ADSDatabase"));
    EXPECT_EQ(e.Database->AdsServerTypes, unsigned(stADS_REMOTE | stADS_LOCAL));
    EXPECT_EQ(e.MainQuery->Name, QStringLiteral("AdsQuery"));
    EXPECT_EQ(e.LookupQuery->Name, QStringLiteral("ADSLookupQuery"));
    for (TAdsQuery* q : {e.MainQuery.get(), e.LookupQuery.get()}) {
        EXPECT_TRUE(q->RequestLive);
        EXPECT_EQ(q->DatabaseName, QStringLiteral("ADSDatabase"));
        EXPECT_EQ(&q->Database(), e.Database.get());
    }
    ASSERT_NE(e.DataSource, nullptr);
    EXPECT_EQ(e.DataSource->DataSet(), nullptr);
    EXPECT_FALSE(e.Database->IsConnected());
    EXPECT_EQ(e.Database->GetConnectionType(), QString());
}

TEST(AdsLocalServer, LivesWithTheBackEndAndKeepsTheFolderData)
{
    OpenFolder dir;
    const QString folder = dir.sub(QStringLiteral("Advantage"));
    pid_t pid = 0;
    QString socketFolder;
    {
        auto ads = connectedTo(folder);
        socketFolder = ads->Database->LocalServer()->socketDirectory();
        EXPECT_TRUE(ads->Database->IsConnected());
        EXPECT_EQ(ads->Database->GetConnectionType(), QStringLiteral("Local"));
        EXPECT_EQ(ads->EngineTitle(), QStringLiteral("Advantage ALS 5.7"));
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/pgdata/PG_VERSION")));
        pid = ads->Database->LocalServer()->serverPid();
        ASSERT_TRUE(processAlive(pid));

        // No TCP port; the socket folder is private to the server's account.
        EXPECT_EQ(value(*ads, QStringLiteral("SHOW listen_addresses")).toString(), QString());
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(ads->Database->LocalServer()->socketDirectory()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, geteuid() == 0 ? QFileInfo(folder + QStringLiteral("/pgdata")).ownerId() : geteuid());

        exec(*ads, QStringLiteral("CREATE TABLE Kept (ID INTEGER PRIMARY KEY, Name VARCHAR(20))"));
        EXPECT_EQ(exec(*ads, QStringLiteral("INSERT INTO Kept VALUES (1, 'one'), (2, 'two')")), 2);

        // A disconnect drops the client only; the next statement connects again by itself.
        ads->Database->SetIsConnected(false);
        EXPECT_FALSE(ads->Database->IsConnected());
        EXPECT_EQ(ads->Database->GetConnectionType(), QString());
        EXPECT_TRUE(processAlive(pid));
        EXPECT_EQ(value(*ads, QStringLiteral("select count(*) from kept")).toInt(), 2);
        EXPECT_TRUE(ads->Database->IsConnected());
        EXPECT_EQ(ads->Database->GetConnectionType(), QStringLiteral("Local"));

        // A connection the server dropped is replaced at the next statement.
        EXPECT_THROW(value(*ads, QStringLiteral("select pg_terminate_backend(pg_backend_pid())")), EDatabaseError);
        EXPECT_EQ(value(*ads, QStringLiteral("select count(*) from kept")).toInt(), 2);
    }
    EXPECT_TRUE(waitGone(pid)) << "destroying the back-end stops its server";

    auto again = connectedTo(folder);
    EXPECT_NE(again->Database->LocalServer()->serverPid(), pid);
    // Each start has a socket folder of its own, and the server's lock file tells other programs where it is.
    EXPECT_NE(again->Database->LocalServer()->socketDirectory(), socketFolder);
    EXPECT_EQ(recordedSocketFolder(folder), again->Database->LocalServer()->socketDirectory());
    EXPECT_FALSE(QFileInfo::exists(socketFolder)) << "the socket folder of a stopped server goes with it";
    EXPECT_EQ(value(*again, QStringLiteral("select Name from Kept where ID = 2")).toString(), QStringLiteral("two"));
}

TEST(AdsLocalServer, SharesARunningServerAndRecoversFromCrashes)
{
    AdoptOrphans adopt;
    OpenFolder dir;
    const QString folder = dir.sub(QStringLiteral("Advantage"));

    // A program that is killed while nobody else uses its server leaves no server running.
    {
        OtherProgram alone(folder);
        ASSERT_TRUE(alone.output.contains("holding")) << alone.output.toStdString();
        const pid_t server = recordedServerPid(folder);
        ASSERT_TRUE(processAlive(server));
        alone.kill();
        EXPECT_TRUE(waitGone(server));
    }

    // Another program runs the folder's server: this one uses it too.
    OtherProgram other(folder);
    ASSERT_TRUE(other.output.contains("holding")) << other.output.toStdString();
    const pid_t shared = recordedServerPid(folder);
    ASSERT_TRUE(processAlive(shared));
    {
        auto ads = connectedTo(folder);
        EXPECT_EQ(ads->Database->LocalServer()->serverPid(), shared);
        EXPECT_EQ(value(*ads, QStringLiteral("select count(*) from Survivors")).toInt(), 2);

        // The other program is killed: its server stays for this one's session, and stops when it ends.
        other.kill();
        EXPECT_EQ(value(*ads, QStringLiteral("select count(*) from Survivors")).toInt(), 2);
        EXPECT_TRUE(processAlive(shared));
        ads->Database->SetIsConnected(false);
        EXPECT_TRUE(waitGone(shared));
        // The next statement runs on the server started again.
        EXPECT_EQ(value(*ads, QStringLiteral("select count(*) from Survivors")).toInt(), 2);

        // The server crashes, leaving its lock files, and the process id in them now belongs to a live
        // process: the next connect clears the stale locks and starts the server again.
        killServer(ads->Database->LocalServer()->serverPid());
    }
    QFile pidFile(QDir(folder).filePath(QStringLiteral("pgdata/postmaster.pid")));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = pidFile.readAll().split('\n');
    pidFile.close();
    lines[0] = QByteArray::number(getpid());
    ASSERT_TRUE(pidFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    pidFile.write(lines.join('\n'));
    pidFile.close();
    {
        auto ads = connectedTo(folder);
        EXPECT_EQ(value(*ads, QStringLiteral("select count(*) from Survivors")).toInt(), 2);
    }
    EXPECT_EQ(recordedServerPid(folder), 0) << "the last server stopped cleanly";
}

// A program that uses the server another program started and then ends normally leaves the server to the
// other program: its open transaction goes on and commits.
TEST(AdsLocalServer, AProgramThatEndsLeavesTheServerToTheOthers)
{
    OpenFolder dir;
    const QString folder = dir.sub(QStringLiteral("Advantage"));
    auto ads = connectedTo(folder);
    const pid_t server = ads->Database->LocalServer()->serverPid();
    exec(*ads, QStringLiteral("CREATE TABLE Work (ID INTEGER PRIMARY KEY)"));
    ads->Database->BeginTransaction();
    exec(*ads, QStringLiteral("INSERT INTO Work VALUES (1)"));

    OtherProgram visitor(folder, "ConnectsAndLeaves");
    ASSERT_TRUE(visitor.process.waitForFinished(120000));
    visitor.output += visitor.process.readAll();
    ASSERT_TRUE(visitor.output.contains("read 1")) << visitor.output.toStdString();
    EXPECT_EQ(visitor.process.exitCode(), 0);

    EXPECT_TRUE(processAlive(server));
    ads->Database->Commit();
    EXPECT_EQ(value(*ads, QStringLiteral("select count(*) from Work")).toInt(), 1);
    EXPECT_EQ(ads->Database->LocalServer()->serverPid(), server);
    ads.reset();
    EXPECT_TRUE(waitGone(server)) << "the last program out stops it";
}

struct BadFolderCase {
    const char* name;
    std::function<QString(const OpenFolder&)> make; // returns the folder to connect to
    const char* messagePart;
};

TEST(AdsLocalServer, RefusesFoldersItCannotUseWithAClearMessage)
{
    const std::vector<BadFolderCase> cases = {
        {"a file where the folder should be",
         [](const OpenFolder& d) {
             QFile f(d.sub(QStringLiteral("file")));
             f.open(QIODevice::WriteOnly);
             return f.fileName();
         },
         "cannot be created"},
        {"a file where the data directory should be",
         [](const OpenFolder& d) {
             QDir().mkpath(d.sub(QStringLiteral("db")));
             QFile f(d.sub(QStringLiteral("db/pgdata")));
             f.open(QIODevice::WriteOnly);
             return d.sub(QStringLiteral("db"));
         },
         "pgdata"},
        {"a data directory that is not one",
         [](const OpenFolder& d) {
             QDir().mkpath(d.sub(QStringLiteral("junk/pgdata")));
             QFile f(d.sub(QStringLiteral("junk/pgdata/stray.txt")));
             f.open(QIODevice::WriteOnly);
             return d.sub(QStringLiteral("junk"));
         },
         "junk/pgdata"},
    };
    for (const BadFolderCase& c : cases) {
        OpenFolder dir;
        const QString folder = c.make(dir);
        TAds ads;
        ads.Database->ConnectPath = folder;
        try {
            ads.Database->SetIsConnected(true);
            ADD_FAILURE() << "no error for " << c.name;
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message.contains(QLatin1String(c.messagePart))) << c.name << ": " << e.what();
        }
        EXPECT_FALSE(ads.Database->IsConnected()) << c.name;
        EXPECT_EQ(ads.Database->GetConnectionType(), QString()) << c.name;
    }
}

TEST(AdsLocalServer, NamesTheClosedFolderWhenTheServerAccountCannotReachIt)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "the server runs under the tests' own account";
    QTemporaryDir closed; // 0700: closed to the postgres account
    TAds ads;
    ads.Database->ConnectPath = closed.filePath(QStringLiteral("Advantage"));
    try {
        ads.Database->SetIsConnected(true);
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message.contains(closed.path())) << e.what();
        EXPECT_TRUE(e.Message.contains(QLatin1String("postgres"))) << e.what();
    }
}

TEST(AdsLocalServer, ReportsMissingServerProgramsAndLeavesNothingRunning)
{
    OpenFolder dir;
    const QString folder = dir.sub(QStringLiteral("Advantage"));
    qputenv("TARNWICK_PG_BINDIR", QFile::encodeName(dir.sub(QStringLiteral("no-server-here"))));
    TAds ads;
    ads.Database->ConnectPath = folder;
    try {
        ads.Database->SetIsConnected(true);
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message.contains(QLatin1String("TARNWICK_PG_BINDIR"))) << e.what();
        EXPECT_TRUE(e.Message.contains(QLatin1String("initdb"))) << e.what();
    }
    qunsetenv("TARNWICK_PG_BINDIR");
    EXPECT_EQ(recordedServerPid(folder), 0);
    // With the programs found again the same folder works.
    ads.Database->SetIsConnected(true);
    EXPECT_EQ(ads.Database->GetConnectionType(), QStringLiteral("Local"));
}

// ---- the driver on the local server ----

class PostgresDriver : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new OpenFolder;
        ads_ = connectedTo(folder_->sub(QStringLiteral("Advantage"))).release();
    }
    static void TearDownTestSuite()
    {
        delete ads_;
        delete folder_;
    }
    TAds& ads() { return *ads_; }
    db::PostgresConnection& conn() { return static_cast<db::PostgresConnection&>(ads_->Database->Connection()); }

    static OpenFolder* folder_;
    static TAds* ads_;
};
OpenFolder* PostgresDriver::folder_ = nullptr;
TAds* PostgresDriver::ads_ = nullptr;

TEST_F(PostgresDriver, NamedParametersCastsAndQuotedText)
{
    TAdsQuery& q = *ads().MainQuery;
    q.SetSQLText(QStringLiteral("select :v::integer * 2 as twice, :v::text || ':x' as same, ':notparam' as quoted, "
                                ":other -- :comment\n as other"));
    ASSERT_EQ(q.Params.Count(), 2);
    q.Params[0].SetAsInteger(21);
    q.Params[1].SetAsString(QStringLiteral("o"));
    q.Open();
    EXPECT_EQ(q.Fields(0)->AsInteger(), 42);
    EXPECT_EQ(q.Fields(1)->AsString(), QStringLiteral("21:x"));
    EXPECT_EQ(q.Fields(2)->AsString(), QStringLiteral(":notparam"));
    EXPECT_EQ(q.Fields(3)->AsString(), QStringLiteral("o"));
    q.Close();
}

// Dollar-quoted bodies, escape strings and nested comments are text: a colon in them is no parameter.
TEST_F(PostgresDriver, ColonsInBodiesEscapeStringsAndNestedCommentsAreText)
{
    TAdsQuery& q = *ads().MainQuery;
    q.SetSQLText(QStringLiteral("CREATE FUNCTION Labelled(n integer) RETURNS text LANGUAGE sql AS "
                                "$body$ SELECT ':n=' || n::text $body$"));
    EXPECT_EQ(q.Params.Count(), 0);
    q.ExecSQL();
    q.SetSQLText(QStringLiteral("select Labelled(:v) as l, $$ :no $$ as d, E'it\\'s :no' as e, "
                                "/* outer /* :no */ :no */ :v * 2 as twice"));
    ASSERT_EQ(q.Params.Count(), 1);
    q.Params[0].SetAsInteger(21);
    q.Open();
    EXPECT_EQ(q.Fields(0)->AsString(), QStringLiteral(":n=21"));
    EXPECT_EQ(q.Fields(1)->AsString(), QStringLiteral(" :no "));
    EXPECT_EQ(q.Fields(2)->AsString(), QStringLiteral("it's :no"));
    EXPECT_EQ(q.Fields(3)->AsInteger(), 42);
    q.Close();
}

struct TypeCase {
    const char* expr;
    QVariant expected;
};

TEST_F(PostgresDriver, ReadsEachTypeAsItsValue)
{
    const TypeCase cases[] = {
        {"9223372036854775807::bigint", QVariant(qlonglong(9223372036854775807LL))},
        {"(-32768)::smallint", QVariant(qlonglong(-32768))},
        {"1.5::numeric", QVariant(1.5)},
        {"true", QVariant(qlonglong(1))},
        {"'\\x00ff41'::bytea", QVariant(QByteArray("\x00\xff\x41", 3))},
        {"date '2024-02-29'", QVariant(QDateTime(QDate(2024, 2, 29), QTime(0, 0)))},
        {"timestamp '2001-02-03 04:05:06.789123'", QVariant(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6, 789)))},
        {"'Grüße'::varchar", QVariant(QStringLiteral("Grüße"))},
        {"null::integer", QVariant()},
    };
    for (const TypeCase& c : cases)
        EXPECT_EQ(value(ads(), QStringLiteral("select %1").arg(QString::fromUtf8(c.expr))), c.expected) << c.expr;
    // A date-time without a calendar form keeps its text.
    TAdsQuery& q = *ads().MainQuery;
    q.SetSQLText(QStringLiteral("select 'infinity'::timestamp"));
    q.Open();
    EXPECT_EQ(q.Fields(0)->AsString(), QStringLiteral("infinity"));
    q.Close();
}

// Date-times repeated from row to row are read once; every row still gets its own column's value, also
// after a null or a value without a calendar form, and when two columns take turns.
TEST_F(PostgresDriver, DateTimesRepeatedFromRowToRowKeepTheirOwnValues)
{
    const QString a = QStringLiteral("timestamp '2001-02-03 04:05:06.789'");
    const QString b = QStringLiteral("timestamp '2001-02-03 04:05:06.788'"); // as long as a, one digit off
    const QVariant va(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6, 789)));
    const QVariant vb(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6, 788)));
    const QString none = QStringLiteral("null::timestamp");
    const QString inf = QStringLiteral("'infinity'::timestamp");
    const struct {
        QString t, u;
        QVariant expectedT, expectedU;
    } rows[] = {{a, b, va, vb},
                {a, a, va, va},
                {b, a, vb, va},
                {inf, a, QStringLiteral("infinity"), va},
                {b, none, vb, QVariant()},
                {none, b, QVariant(), vb},
                {b, b, vb, vb},
                {a, b, va, vb}};
    QStringList lines;
    for (int i = 0; i < int(std::size(rows)); ++i)
        lines << QStringLiteral("select %1 as n, %2 as t, %3 as u").arg(i).arg(rows[i].t, rows[i].u);
    TAdsQuery& q = *ads().MainQuery;
    q.SetSQLText(QStringLiteral("select t, u from (%1) v order by n").arg(lines.join(QStringLiteral(" union all "))));
    q.Open();
    auto value = [&q](int field, const QVariant& expected) { // a text is kept as it came
        return expected.typeId() == QMetaType::QString ? QVariant(q.Fields(field)->AsString())
                                                       : q.Fields(field)->AsVariant();
    };
    for (const auto& r : rows) {
        ASSERT_FALSE(q.Eof());
        EXPECT_EQ(value(0, r.expectedT), r.expectedT) << r.t.toStdString();
        EXPECT_EQ(value(1, r.expectedU), r.expectedU) << r.u.toStdString();
        q.Next();
    }
    EXPECT_TRUE(q.Eof());
    q.Close();
}

TEST_F(PostgresDriver, RepeatedRunsPrepareOnceAndReleaseTheServerStatement)
{
    auto count = [this] { return value(ads(), QStringLiteral("select count(*) from pg_prepared_statements")).toInt(); };
    ASSERT_EQ(count(), 0);
    {
        std::unique_ptr<db::Statement> st = conn().prepare(db::parseSql(QStringLiteral("select :n::int + 1")));
        for (int i = 0; i < 3; ++i) { // the first run goes in one call, the later ones prepared
            st->bind(0, i * 10);
            st->execute();
            db::RowBuffer rows;
            rows.setColumnCount(1);
            ASSERT_TRUE(st->fetch(rows));
            EXPECT_FALSE(st->fetch(rows));
            EXPECT_EQ(rows.integer(0, 0), i * 10 + 1);
            st->reset();
        }
        EXPECT_EQ(count(), 1);
    }
    EXPECT_EQ(count(), 0);
}

TEST_F(PostgresDriver, RepeatedWritesCountTheirRowsAndReportTheirErrors)
{
    exec(ads(), QStringLiteral("DROP TABLE IF EXISTS Written"));
    exec(ads(), QStringLiteral("CREATE TABLE Written (ID INTEGER PRIMARY KEY, Name VARCHAR(20))"));
    std::unique_ptr<db::Statement> st =
        conn().prepare(db::parseSql(QStringLiteral("INSERT INTO Written VALUES (:id, :name)")));
    db::RowBuffer rows;
    auto insert = [&](int id) {
        st->bind(0, id);
        st->bind(1, QStringLiteral("row %1").arg(id));
        st->execute();
        EXPECT_EQ(st->rowsAffected(), 1) << id;
        EXPECT_FALSE(st->fetch(rows)) << id;
    };
    // The first run learns that the statement brings no rows; the later ones run prepared on that.
    for (int id : {1, 2, 3})
        insert(id);
    try {
        insert(2);
        ADD_FAILURE() << "a second row 2";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message.contains(QLatin1String("Key (id)=(2) already exists."))) << e.what();
    }
    insert(4);
    EXPECT_EQ(value(ads(), QStringLiteral("select string_agg(Name, ',' order by ID) from Written")).toString(),
              QStringLiteral("row 1,row 2,row 3,row 4"));
    // A statement that brings rows still hands each one over when it runs again.
    std::unique_ptr<db::Statement> returning =
        conn().prepare(db::parseSql(QStringLiteral("UPDATE Written SET Name = Name WHERE ID > :n RETURNING ID")));
    for (int n : {0, 2}) {
        returning->bind(0, n);
        returning->execute();
        db::RowBuffer got;
        got.setColumnCount(1);
        while (returning->fetch(got)) {
        }
        EXPECT_EQ(got.rowCount(), 4 - n) << n;
        EXPECT_EQ(returning->rowsAffected(), 4 - n) << n;
    }
}

// A parameter keeps its own form from one run to the next: raw bytes go binary, anything bound after them
// goes as text again, and integers go at their extremes.
TEST_F(PostgresDriver, ParametersChangeFormAndKindFromRunToRun)
{
    std::unique_ptr<db::Statement> st =
        conn().prepare(db::parseSql(QStringLiteral("select octet_length(:v::bytea), :n::bigint")));
    const struct {
        QVariant bytes;
        qlonglong n;
        int length;
    } runs[] = {{QByteArray("\x00\x01\x02", 3), std::numeric_limits<qlonglong>::min(), 3},
                {QStringLiteral("\\x0102"), -1, 2}, // hex input of bytea, as text: two bytes
                {QByteArray("\\x0102"), 0, 6},      // the same characters as raw bytes: six
                {QVariant(), std::numeric_limits<qlonglong>::max(), -1},
                {QStringLiteral("\\x01"), 1234567890123LL, 1}};
    for (const auto& r : runs) {
        st->bind(0, r.bytes);
        st->bind(1, QVariant(r.n));
        st->execute();
        db::RowBuffer rows;
        rows.setColumnCount(2);
        ASSERT_TRUE(st->fetch(rows));
        st->reset();
        if (r.length < 0)
            EXPECT_TRUE(rows.value(0, 0).isNull()) << r.n;
        else
            EXPECT_EQ(rows.integer(0, 0), r.length) << r.n;
        EXPECT_EQ(rows.integer(0, 1), r.n);
    }
}

// The rows a command tag counts, and the integer arrays the drawn keys come in.
TEST(PostgresText, CommandTagsAndIntegerArrays)
{
    const struct {
        const char* tag;
        int64_t rows;
    } tags[] = {{"INSERT 0 5", 5},   {"UPDATE 3", 3}, {"DELETE 0", 0},   {"MERGE 2", 2},
                {"COPY 10", 10},     {"MOVE 4", 4},   {"SELECT 7", 0},   {"FETCH 2", 0},
                {"CREATE TABLE", 0}, {"", 0},         {"INSERT 0 x", 0}, {"UPDATED", 0}};
    for (const auto& t : tags)
        EXPECT_EQ(db::pgWrittenRows(t.tag), t.rows) << t.tag;

    const struct {
        const char* text;
        bool ok;
        std::vector<int64_t> values;
    } arrays[] = {{"{}", true, {}},
                  {"{7}", true, {7}},
                  {"{1,-2,9223372036854775807}", true, {1, -2, 9223372036854775807LL}},
                  {"{1,,2}", false, {1}},
                  {"{1,2", false, {}},
                  {"1,2}", false, {}},
                  {"{1,x}", false, {1}},
                  {"", false, {}}};
    for (const auto& a : arrays) {
        std::vector<int64_t> got;
        EXPECT_EQ(db::parsePgIntArray(a.text, std::strlen(a.text), got), a.ok) << a.text;
        EXPECT_EQ(got, a.values) << a.text;
    }
}

TEST_F(PostgresDriver, AnotherStatementDuringAReadLeavesTheResultWhole)
{
    exec(ads(), QStringLiteral("DROP TABLE IF EXISTS Numbers"));
    exec(ads(), QStringLiteral("CREATE TABLE Numbers AS SELECT g AS N FROM generate_series(1, 5000) g"));
    std::unique_ptr<db::Statement> reading =
        conn().prepare(db::parseSql(QStringLiteral("select N from Numbers order by N")));
    std::unique_ptr<db::Statement> other = conn().prepare(db::parseSql(QStringLiteral("select count(*) from Numbers")));
    db::RowBuffer rows, counted;
    rows.setColumnCount(1);
    counted.setColumnCount(1);
    reading->execute();
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(reading->fetch(rows));
    other->execute();
    ASSERT_TRUE(other->fetch(counted));
    other->reset();
    while (reading->fetch(rows)) {
    }
    reading->reset();
    EXPECT_EQ(counted.integer(0, 0), 5000);
    ASSERT_EQ(rows.rowCount(), 5000);
    EXPECT_EQ(rows.integer(4999, 0), 5000);
}

TEST_F(PostgresDriver, ErrorsCarryTheDetailAndFailedTransactionsNeverCommit)
{
    exec(ads(), QStringLiteral("DROP TABLE IF EXISTS Uniq"));
    exec(ads(), QStringLiteral("CREATE TABLE Uniq (ID INTEGER PRIMARY KEY)"));
    exec(ads(), QStringLiteral("INSERT INTO Uniq VALUES (1)"));
    try {
        exec(ads(), QStringLiteral("INSERT INTO Uniq VALUES (1)"));
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message.contains(QLatin1String("duplicate key"))) << e.what();
        EXPECT_TRUE(e.Message.contains(QLatin1String("Key (id)=(1) already exists."))) << e.what();
    }

    TEngineOperations ops;
    ops.CurrentEngine = &ads();
    EXPECT_THROW(ops.CommitBenchTransaction(), EDatabaseError) << "no transaction to commit";
    EXPECT_THROW(ops.RollbackBenchTransaction(), EDatabaseError) << "no transaction to roll back";
    ops.StartBenchTransaction();
    EXPECT_THROW(ops.StartBenchTransaction(), EDatabaseError) << "a second transaction";
    exec(ads(), QStringLiteral("INSERT INTO Uniq VALUES (2)"));
    EXPECT_THROW(exec(ads(), QStringLiteral("INSERT INTO Uniq VALUES (1)")), EDatabaseError);
    // The server dropped the whole transaction: a commit must not pass for success.
    EXPECT_THROW(ops.CommitBenchTransaction(), EDatabaseError);
    EXPECT_FALSE(ads().Database->TransactionActive());
    EXPECT_EQ(value(ads(), QStringLiteral("select count(*) from Uniq")).toInt(), 1);
}

TEST_F(PostgresDriver, StatementsThatAreNotQueriesOfRows)
{
    for (const char* sql : {"-- only a comment", "/* nothing */", "SET DateStyle = ISO"}) {
        ads().MainQuery->SetSQLText(QString::fromLatin1(sql));
        ads().MainQuery->ExecSQL();
        EXPECT_EQ(ads().MainQuery->RowsAffected(), 0) << sql;
    }
    exec(ads(), QStringLiteral("DROP TABLE IF EXISTS Copied"));
    exec(ads(), QStringLiteral("CREATE TABLE Copied (ID INTEGER)"));
    // COPY with the client has no place here: it is refused and the connection stays usable.
    EXPECT_THROW(exec(ads(), QStringLiteral("COPY Copied FROM STDIN")), EDatabaseError);
    EXPECT_THROW(exec(ads(), QStringLiteral("COPY Copied TO STDOUT")), EDatabaseError);
    EXPECT_EQ(exec(ads(), QStringLiteral("INSERT INTO Copied VALUES (1), (2)")), 2);
    // A text runs as one statement, a closing semicolon allowed; a second statement in it is refused and
    // nothing of the text runs.
    EXPECT_EQ(exec(ads(), QStringLiteral("INSERT INTO Copied VALUES (3);")), 1);
    EXPECT_THROW(exec(ads(), QStringLiteral("INSERT INTO Copied VALUES (4); INSERT INTO Copied VALUES (5)")),
                 EDatabaseError);
    EXPECT_EQ(value(ads(), QStringLiteral("SELECT count(*) FROM Copied")).toInt(), 3);
}

TEST_F(PostgresDriver, AppendsToEveryKindOfGeneratedKey)
{
    // A serial key is drawn ahead; an identity "always" refuses a written key, so the table gives it.
    for (const char* key : {"SERIAL PRIMARY KEY", "INTEGER GENERATED ALWAYS AS IDENTITY PRIMARY KEY"}) {
        exec(ads(), QStringLiteral("DROP TABLE IF EXISTS Keyed"));
        exec(ads(), QStringLiteral("CREATE TABLE Keyed (ID %1, Name VARCHAR(10))").arg(QLatin1String(key)));
        TAdsQuery& q = *ads().MainQuery;
        q.SetSQLText(QStringLiteral("select * from Keyed"));
        q.Open();
        ASSERT_TRUE(q.CanModify()) << key;
        std::vector<int> ids;
        for (int i = 0; i < 3; ++i) {
            q.Insert();
            q.Fields(1)->SetAsString(QStringLiteral("n%1").arg(i));
            q.Post();
            ids.push_back(q.Fields(0)->AsInteger());
        }
        q.Close();
        exec(ads(), QStringLiteral("INSERT INTO Keyed (Name) VALUES ('plain')"));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(
                value(ads(), QStringLiteral("select Name from Keyed where ID = %1").arg(ids[size_t(i)])).toString(),
                QStringLiteral("n%1").arg(i))
                << key;
        EXPECT_EQ(value(ads(), QStringLiteral("select count(distinct ID) from Keyed")).toInt(), 4) << key;
    }
}

} // namespace
