// The run command, run as the program itself on each engine with small counts: every test in one command,
// a test on a missing table, bad arguments, and an interrupt in the middle of an insert.
#include "support/EngineEnvironment.h"
#include "support/ProgramRun.h"
#include "support/TempFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

ProgramOutcome run(const QStringList& args) { return RunProgram(QStringList{"run"} + args); }

// The engine's name on the command line.
QString engineOption(const EngineContext& e) { return QString::fromStdString(e.id); }

// No process of the machine names the folder on its command line (a private server of the folder would).
bool processUsing(const QString& folder)
{
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll().replace('\0', ' ')).contains(folder))
            return true;
    }
    return false;
}

class RunCommand : public ::testing::TestWithParam<EngineContext> {
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "run_command_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            app_ = std::make_unique<QCoreApplication>(argc, argv);
        // A private server runs under its own account: it must be able to pass through the folder.
        QFile::setPermissions(folder.path(), QFile::permissions(folder.path()) | QFileDevice::ExeOther
                                                 | QFileDevice::ReadOther | QFileDevice::ExeGroup
                                                 | QFileDevice::ReadGroup);
        database = folder.sub(QStringLiteral("db"));
    }
    std::unique_ptr<QCoreApplication> app_;
    TempFolder folder;
    QString database;
};

TEST_P(RunCommand, AllTestsWriteARecordEachAndExitZero)
{
    const QString json = folder.sub(QStringLiteral("runs.json"));
    const QString csv = folder.sub(QStringLiteral("runs.csv"));
    const QString log = folder.sub(QStringLiteral("runs.log"));
    const ProgramOutcome o = run({"--engine",       engineOption(GetParam()),
                                  "--database",     database,
                                  "--test",         "all",
                                  "--records",      "50",
                                  "--clients",      "1,2",
                                  "--duration",     "1",
                                  "--warmup",       "0",
                                  "--busy-timeout", "2500",
                                  "--json",         json,
                                  "--csv",          csv,
                                  "--log",          log});
    ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
    QFile f(json);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonArray records = QJsonDocument::fromJson(f.readAll()).array();
    QStringList tests;
    std::vector<int> clientCounts;
    for (const QJsonValue& r : records) {
        tests << r[QStringLiteral("run")][QStringLiteral("test")].toString();
        // A clients record holds the figures of its count of clients.
        if (tests.back() == QLatin1String("Concurrent Clients Test")) {
            clientCounts.push_back(int(r[QStringLiteral("clients")][QStringLiteral("per_client")].toArray().size()));
            EXPECT_EQ(r[QStringLiteral("run")][QStringLiteral("parameters")][QStringLiteral("busy_timeout_ms")].toInt(),
                      2500);
        }
        EXPECT_TRUE(r[QStringLiteral("run")][QStringLiteral("completed")].toBool());
    }
    EXPECT_EQ(tests, (QStringList{"Create Test Data", "Query Performance Test", "Live Append Test", "SQL Insert Test",
                                  "SQL Update Test", "Plain Traversal Test", "Extended Traversal Test",
                                  "Concurrent Clients Test", "Concurrent Clients Test", "SQL Delete Test"}));
    EXPECT_EQ(clientCounts, (std::vector<int>{1, 2}));
    // The log lines on standard output and in the log file, the same.
    EXPECT_TRUE(o.out.contains(QStringLiteral("[ SQL Insert Test ]")));
    EXPECT_TRUE(o.out.contains(QStringLiteral(" - 50 records processed.")));
    QFile logFile(log);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(logFile.readAll()), o.out);
    QFile csvFile(csv);
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
    const QString spans = QString::fromUtf8(csvFile.readAll());
    EXPECT_TRUE(spans.startsWith(QStringLiteral("run_id,engine,test,step,kind,index,ms,records\r\n")));
    EXPECT_EQ(spans.count(QStringLiteral("run_id,")), 1);
    EXPECT_TRUE(spans.contains(QStringLiteral(",Extended Traversal Test,")));
    // A sweep of the clients test leaves a record per count of clients, in the JSON array and the CSV.
    EXPECT_TRUE(spans.contains(QStringLiteral(",Concurrent Clients Test,Clients 1,execute,1,")));
    EXPECT_TRUE(spans.contains(QStringLiteral(",Concurrent Clients Test,Clients 2,execute,1,")));

    // Filled test tables are not rebuilt without --yes.
    const ProgramOutcome again =
        run({"--engine", engineOption(GetParam()), "--database", database, "--test", "createdata"});
    EXPECT_EQ(again.exitCode, 2);
    EXPECT_TRUE(again.err.contains(QStringLiteral("--yes"))) << again.err.toStdString();
    EXPECT_EQ(run({"--engine", engineOption(GetParam()), "--database", database, "--test", "createdata", "--yes",
                   "--json", json})
                  .exitCode,
              0);
    EXPECT_FALSE(processUsing(database));
}

TEST_P(RunCommand, TestOnMissingTableExitsOneWithTheEngineMessage)
{
    const ProgramOutcome o = run({"--engine", engineOption(GetParam()), "--database", database, "--test", "insert"});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_TRUE(o.err.contains(QStringLiteral("ATable does not exist"))) << o.err.toStdString();
    // The engine's own words follow in brackets.
    EXPECT_TRUE(o.err.contains(
        QRegularExpression(QStringLiteral("\\(.*ATable.*\\)"), QRegularExpression::CaseInsensitiveOption)))
        << o.err.toStdString();
    EXPECT_FALSE(processUsing(database));
}

TEST_P(RunCommand, InterruptStopsTheInsertKeepsCommittedBatchesAndTheServerEnds)
{
    ASSERT_EQ(run({"--engine", engineOption(GetParam()), "--database", database, "--test", "createdata"}).exitCode, 0);
    QProcess p;
    // Its own session and process group, as a command started at a terminal: Ctrl+C there goes to the whole
    // group, the private server's process included were it in it.
    p.setChildProcessModifier([] { ::setsid(); });
    // SQLite adds 200000 records in about a second: the tenth seen below and the signal could both come after
    // the last batch on a busy machine. Ten times more leaves it seconds of work past the first tenth.
    const int records = GetParam().id == "sqlite" ? 2000000 : 200000;
    p.start(ProgramPath(), {"run", "--engine", engineOption(GetParam()), "--database", database, "--test", "insert",
                            "--records", QString::number(records)});
    ASSERT_TRUE(p.waitForStarted());
    // Standard error is not a terminal: a plain line per tenth of the work. The first one past 0% shows the
    // insert under way with batches committed.
    QString err;
    while (!err.contains(QStringLiteral("insert: 10%")) && p.state() == QProcess::Running) {
        p.waitForReadyRead(1000);
        err += QString::fromUtf8(p.readAllStandardError());
    }
    ::kill(-pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(120000));
    err += QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 130) << err.toStdString();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("The committed batches hold (\\d+) records")).match(err);
    ASSERT_TRUE(m.hasMatch()) << err.toStdString();
    const int committed = m.captured(1).toInt();
    EXPECT_GT(committed, 0);
    EXPECT_LT(committed, records);
    EXPECT_FALSE(processUsing(database));

    // The update test works on every record of ATable: the committed batches, nothing of the rolled back one.
    const ProgramOutcome update =
        run({"--engine", engineOption(GetParam()), "--database", database, "--test", "update"});
    ASSERT_EQ(update.exitCode, 0) << update.err.toStdString();
    EXPECT_TRUE(update.out.contains(QStringLiteral(" - %1 records processed.").arg(committed)))
        << update.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, RunCommand, ::testing::ValuesIn(AllEngines()), EngineName());

// Bad arguments: a one-line reason, the usage text, exit 2, and no record file.
TEST(RunCommandArguments, BadArgumentsExitTwoWithUsage)
{
    static int argc = 1;
    static char name[] = "run_command_test";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    TempFolder folder;
    const QString json = folder.sub(QStringLiteral("r.json"));
    QFile blocker(folder.sub(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString inAMinute = QDateTime::currentDateTimeUtc().addSecs(60).toString(Qt::ISODate);
    const struct {
        QStringList args;
        const char* reason;
    } cases[] = {
        {{"--engine", "oracle", "--test", "all"}, "unknown engine 'oracle'"},
        {{"--engine", "sqlite", "--test", "insert,sort"}, "unknown test 'sort'"},
        {{"--engine", "sqlite"}, "--test is missing"},
        {{"--test", "all"}, "--engine is missing"},
        {{"--engine", "sqlite", "--test", "insert", "--records", "0"}, "--records needs a whole number"},
        {{"--engine", "sqlite", "--test", "insert", "--records", "ten"}, "--records needs a whole number"},
        {{"--engine", "sqlite", "--test", "insert", "--repeat", "-1"}, "--repeat needs a whole number"},
        {{"--engine", "sqlite", "--test", "insert", "--records"}, "--records needs a value"},
        {{"--engine", "sqlite", "--test", "insert", "--fast"}, "unknown argument '--fast'"},
        {{"--engine", "sqlite", "--test", "clients", "--clients", "0"}, "--clients needs counts from 1 to 256"},
        {{"--engine", "sqlite", "--test", "clients", "--clients", "1,257"}, "--clients needs counts from 1 to 256"},
        {{"--engine", "sqlite", "--test", "clients", "--clients", "1,,2"}, "--clients needs counts from 1 to 256"},
        {{"--engine", "sqlite", "--test", "clients", "--duration", "0"}, "--duration needs a whole number"},
        {{"--engine", "sqlite", "--test", "clients", "--warmup", "-1"}, "--warmup needs a whole number"},
        {{"--engine", "sqlite", "--test", "clients", "--workload", "write"}, "--workload needs read, read-write"},
        {{"--engine", "sqlite", "--test", "clients", "--rate", "0"}, "--rate needs transactions per second above 0"},
        {{"--engine", "sqlite", "--test", "clients", "--rate", "nan"}, "--rate needs transactions per second"},
        {{"--engine", "sqlite", "--test", "clients", "--latency-limit", "50"}, "--latency-limit needs --rate"},
        {{"--engine", "sqlite", "--test", "clients", "--rate", "10", "--latency-limit", "0"},
         "--latency-limit needs a whole number of ms from 1"},
        {{"--engine", "sqlite", "--test", "clients", "--start-at", "soon"}, "--start-at needs a date and time in UTC"},
        {{"--engine", "sqlite", "--test", "clients", "--start-at", "2020-01-01T00:00:00Z"},
         "--start-at needs a time from now to a day ahead"},
        {{"--engine", "sqlite", "--test", "clients", "--start-at", inAMinute, "--clients", "1,2"},
         "--start-at takes one count of clients and no --repeat"},
        {{"--engine", "sqlite", "--test", "clients", "--tag", "a/b"}, "--tag needs 1 to 64 letters"},
        {{"--engine", "sqlite", "--test", "clients", "--busy-timeout", "-5"}, "--busy-timeout needs a whole number"},
        {{"--engine", "sqlite", "--test", "clients", "--busy-timeout", "5s"}, "--busy-timeout needs a whole number"},
        {{"--engine", "sqlite", "--test", "insert", "--database", folder.sub("file/db")},
         "cannot make or write the database folder"},
        {{"--engine", "sqlite", "--test", "insert", "--json", folder.sub("missing/r.json")}, "cannot write"},
    };
    for (const auto& c : cases) {
        const ProgramOutcome o = run(QStringList{"--json", json} + c.args);
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        EXPECT_EQ(o.exitCode, 2);
        EXPECT_TRUE(o.err.startsWith(QStringLiteral("tarnwick run: ") + QLatin1String(c.reason)))
            << o.err.toStdString();
        EXPECT_TRUE(o.err.contains(QStringLiteral("tarnwick run --engine E"))) << o.err.toStdString();
        EXPECT_FALSE(QFile::exists(json));
    }
    const ProgramOutcome help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("--records N")));
    for (const char* option : {"--rate R", "--latency-limit MS", "--start-at TIME", "--tag NAME", "tarnwick merge"})
        EXPECT_TRUE(help.out.contains(QLatin1String(option))) << option;
}

} // namespace
