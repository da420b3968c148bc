// The Concurrent Clients Test's clients on every real engine, each on a back-end of its own as the test
// makes them, over small tables: each client is a connection of its own with the engine's settings for
// many clients, the counted read-write transactions are the rows they inserted, a
// conflict between clients is run again and counted, a client whose connection goes ends alone and names
// the error, and a stop keeps the figures counted so far.
#include "db/Database.h"
#include "db/DatabaseError.h"
#include "db/SqlParams.h"
#include "engines/EngineBackEnd.h"
#include "engines/EngineDescriptor.h"
#include "jobs/ClientsRunner.h"
#include "support/EngineEnvironment.h"

#include <QTemporaryDir>
#include <atomic>
#include <memory>

namespace {

class Clients : public ::testing::TestWithParam<EngineContext> {
protected:
    void SetUp() override
    {
        engine = GetParam().open(dir.filePath(QStringLiteral("db")));
        folder = engine->EngineSettings().folder;
        exec(GetParam().createATable());
        exec(QStringLiteral("CREATE TABLE Table1 (OrderNo INTEGER NOT NULL PRIMARY KEY, CustNo INTEGER NOT NULL)"));
        exec(QStringLiteral("CREATE TABLE Table2 (OrderNo INTEGER NOT NULL, ItemNo INTEGER NOT NULL, Qty INTEGER NOT "
                            "NULL, PRIMARY KEY (OrderNo, ItemNo))"));
        for (int i = 1; i <= 20; ++i)
            exec(QStringLiteral("INSERT INTO Table1 (OrderNo, CustNo) VALUES (%1, %2)").arg(i).arg(i % 3));
    }

    void exec(const QString& sql)
    {
        std::unique_ptr<db::Statement> st = engine->DatabaseComponent()->Connection().prepare(db::parseSql(sql));
        st->execute();
        st->reset();
    }

    void fillTable2(int rows)
    {
        for (int i = 1; i <= rows; ++i)
            exec(QStringLiteral("INSERT INTO Table2 (OrderNo, ItemNo, Qty) VALUES (%1, 1, 0)").arg(i));
    }

    int count(const QString& table) { return engine->TableRecordCount(table); }

    // Options for a short run of the clients, each connected as the test connects them.
    TClientsOptions options(int clients, TClientsWorkload workload)
    {
        TClientsOptions o;
        o.Clients = clients;
        o.DurationSeconds = 1;
        o.WarmupSeconds = 0;
        o.Workload = workload;
        o.Seed = 42;
        const TEngineDescriptor* d = GetParam().engine;
        o.OpenClient = [d, f = folder] {
            std::unique_ptr<TEngineBackEnd> client = d->Create();
            client->Connect(f);
            return client;
        };
        return o;
    }

    QTemporaryDir dir;
    std::unique_ptr<TEngineBackEnd> engine;
    QString folder;
};

TEST_P(Clients, CountedReadWriteTransactionsAreTheRowsInserted)
{
    fillTable2(20);
    const TClientsResult r = RunClients(options(2, TClientsWorkload::ReadWrite));
    EXPECT_EQ(r.FirstError(), QString());
    ASSERT_EQ(r.Clients.size(), 2u);
    EXPECT_GT(r.Transactions(), 0);
    EXPECT_EQ(count(QStringLiteral("ATable")), r.Transactions());
    EXPECT_EQ(r.Latency.Count(), uint64_t(r.Transactions()));
    int64_t perSecond = 0;
    for (int64_t n : r.PerSecond)
        perSecond += n;
    EXPECT_EQ(perSecond, r.Transactions());
    EXPECT_EQ(r.Clients[0].Seed, 42u);
    EXPECT_EQ(r.Clients[1].Seed, 43u);
}

// The first column of a one-row result, as text.
QString valueOf(TCustomDatabase& database, const QString& sql)
{
    struct First final : db::RowSink {
        QString text;
        bool taken = false;
        void take(const QString& t)
        {
            if (!taken)
                text = t;
            taken = true;
        }
        void beginRow() override {}
        void putNull() override { take(QString()); }
        void putInt(int64_t v) override { take(QString::number(v)); }
        void putFloat(double v) override { take(QString::number(v)); }
        void putText(const char* s, size_t n) override { take(QString::fromUtf8(s, qsizetype(n)).trimmed()); }
        void putBlob(const char* s, size_t n) override { putText(s, n); }
        void putDateTime(int64_t, int) override { take(QString()); }
        void endRow() override {}
    } first;
    std::unique_ptr<db::Statement> st = database.Connection().prepare(db::parseSql(sql));
    st->execute();
    while (st->fetch(first)) {
    }
    st->reset();
    return first.text;
}

TEST_P(Clients, EachClientHasAConnectionOfItsOwnSetForManyAtOnce)
{
    // What names a client's connection in the engine: an attachment of the embedded Firebird engine, a
    // server process of PostgreSQL. SQLite's connections have no name in SQL; their settings are checked.
    const std::string id = GetParam().id;
    const QString identity = id == "firebird"   ? QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")
                             : id == "postgres" ? QStringLiteral("SELECT pg_backend_pid()")
                                                : QString();
    TClientsOptions o = options(3, TClientsWorkload::Read);
    o.BusyTimeoutMs = 1234;
    QStringList identities;
    o.Probe.Connected = [&](int, TCustomDatabase& database) {
        if (!identity.isEmpty())
            identities << valueOf(database, identity);
        if (id == "sqlite") {
            EXPECT_EQ(valueOf(database, QStringLiteral("pragma busy_timeout")), QStringLiteral("1234"));
            EXPECT_EQ(valueOf(database, QStringLiteral("pragma journal_mode")), QStringLiteral("delete"))
                << "the clients keep the journal mode every other test runs in";
        }
    };
    const TClientsResult r = RunClients(o);
    EXPECT_EQ(r.FirstError(), QString());
    if (!identity.isEmpty()) {
        ASSERT_EQ(identities.size(), 3);
        identities << valueOf(*engine->DatabaseComponent(), identity);
        identities.removeDuplicates();
        EXPECT_EQ(identities.size(), 4) << identities.join(u' ').toStdString();
    }
    // The private server takes the most clients the test runs beside the connections already there.
    if (id == "postgres") {
        EXPECT_GE(engine->ClientRoom(), 256);
    }
}

TEST_P(Clients, ConflictsBetweenClientsAreRunAgainAndCounted)
{
    // One row of Table2 for four writers. PostgreSQL's read-committed update waits and then goes on, so
    // its clients take snapshot transactions, which fail with a serialization failure instead.
    fillTable2(1);
    TClientsOptions o = options(4, TClientsWorkload::ReadWrite);
    if (GetParam().engine == &AdvantageEngine)
        o.Probe.Connected = [](int, TCustomDatabase& database) {
            std::unique_ptr<db::Statement> st = database.Connection().prepare(
                db::parseSql(QStringLiteral("SET default_transaction_isolation = 'repeatable read'")));
            st->execute();
            st->reset();
        };
    o.DurationSeconds = 2;
    // Four writers on one row of a loaded machine can lose a transaction's race a hundred times in a row:
    // what is checked here is that the conflicts are run again and counted, not how many it takes.
    o.RetryLimit = 1000000;
    const TClientsResult r = RunClients(o);
    EXPECT_EQ(r.FirstError(), QString());
    EXPECT_GT(r.Retries(), 0);
    EXPECT_EQ(count(QStringLiteral("ATable")), r.Transactions()) << "a transaction run again is counted once";
}

TEST_P(Clients, AClientWhoseConnectionGoesEndsAloneWithItsError)
{
    TClientsOptions o = options(2, TClientsWorkload::Read);
    o.Probe.Committed = [](int client, int64_t transactions, TCustomDatabase& database) {
        if (client == 0 && transactions == 3)
            database.CloseConnection();
    };
    const TClientsResult r = RunClients(o);
    ASSERT_EQ(r.Clients.size(), 2u);
    EXPECT_EQ(r.Clients[0].Transactions, 3);
    EXPECT_EQ(r.Clients[0].ErrorKind, QStringLiteral("error"));
    EXPECT_FALSE(r.Clients[0].Error.isEmpty());
    EXPECT_TRUE(r.FirstError().startsWith(QStringLiteral("client 1: ") + r.Clients[0].Error))
        << r.FirstError().toStdString();
    EXPECT_EQ(r.Clients[1].Error, QString());
    EXPECT_GT(r.Clients[1].Transactions, 3) << "the other client goes on";
    EXPECT_EQ(r.ErrorsByKind().at(QStringLiteral("error")), 1);
}

TEST_P(Clients, AStopEndsTheRunWithTheFiguresSoFar)
{
    TClientsOptions o = options(2, TClientsWorkload::Read);
    o.DurationSeconds = 600;
    std::atomic<bool> stop{false};
    int ticks = 0;
    o.StopRequested = [&] { return stop.load(); };
    o.EverySecond = [&](const TClientsTick& t) {
        ++ticks;
        EXPECT_FALSE(t.WarmingUp);
        EXPECT_GT(t.Transactions, 0);
        stop = true;
    };
    const TClientsResult r = RunClients(o);
    EXPECT_TRUE(r.Stopped);
    EXPECT_EQ(ticks, 1);
    EXPECT_LT(r.Seconds, 600);
    EXPECT_GT(r.Transactions(), 0);
    EXPECT_EQ(r.Latency.Count(), uint64_t(r.Transactions()));
    EXPECT_LE(r.PerSecond.size(), 3u) << "the seconds never reached are left out";
    int64_t perSecond = 0;
    for (int64_t n : r.PerSecond)
        perSecond += n;
    EXPECT_EQ(perSecond, r.Transactions()) << "a transaction that ended after the last second reached still counts";
    for (const TClientFigures& c : r.Clients)
        EXPECT_EQ(c.Error, QString()) << "the interrupted calls are no errors";
}

// Clients whose update waits for a row another connection holds are still in their call when the stop comes:
// the stop ends those calls too, and an ended call is no error.
TEST_P(Clients, AStopEndsCallsThatWaitForALock)
{
    fillTable2(1);
    TCustomDatabase& holder = *engine->DatabaseComponent();
    holder.StartTransaction();
    exec(QStringLiteral("UPDATE Table2 SET Qty = 1 WHERE OrderNo = 1 AND ItemNo = 1"));
    TClientsOptions o = options(2, TClientsWorkload::ReadWrite);
    o.DurationSeconds = 600;
    o.RetryLimit = 1000000;
    std::atomic<bool> stop{false};
    o.StopRequested = [&] { return stop.load(); };
    o.EverySecond = [&](const TClientsTick&) { stop = true; };
    const TClientsResult r = RunClients(o);
    holder.Rollback();
    EXPECT_TRUE(r.Stopped);
    EXPECT_LT(r.Seconds, 600);
    for (const TClientFigures& c : r.Clients)
        EXPECT_EQ(c.Error, QString()) << "an interrupted wait is no error";
}

INSTANTIATE_FOR_ALL_ENGINES(Clients);

} // namespace
