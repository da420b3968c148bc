// The clients' open loop on a real engine (SQLite, in-process: the schedule is the engine's business
// nowhere): a client that stalls for a known time shows in the open loop's latency and schedule lag,
// where the closed loop never sees it; the rate paces the transactions; a latency limit skips and counts
// the transactions already later than it, and runs none later. And the start at a time several processes
// were given: a stop while the clients wait for it ends the run, and clients connected after it do not
// start at all.
#include "db/Database.h"
#include "db/SqlParams.h"
#include "engines/EngineBackEnd.h"
#include "jobs/ClientsRunner.h"
#include "rtl/Exceptions.h"
#include "support/EngineContext.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

constexpr auto kStall = std::chrono::milliseconds(1200);
constexpr uint64_t kStallUs = 1200000;

class ClientsOpenLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = sqlite.open(dir.filePath(QStringLiteral("db")));
        folder = engine->EngineSettings().folder;
        exec(QStringLiteral("CREATE TABLE Table1 (OrderNo INTEGER NOT NULL PRIMARY KEY, CustNo INTEGER NOT NULL)"));
        for (int i = 1; i <= 20; ++i)
            exec(QStringLiteral("INSERT INTO Table1 (OrderNo, CustNo) VALUES (%1, %2)").arg(i).arg(i % 3));
    }

    void exec(const QString& sql)
    {
        std::unique_ptr<db::Statement> st = engine->DatabaseComponent()->Connection().prepare(db::parseSql(sql));
        st->execute();
        st->reset();
    }

    // Two reading clients for three seconds; the first stalls for kStall after its 30th counted
    // transaction, holding up every transaction due to it meanwhile.
    TClientsResult runWith(const TClientsPacing& pacing, const std::function<void(TClientsOptions&)>& more = {})
    {
        TClientsOptions o;
        o.Clients = 2;
        o.DurationSeconds = 3;
        o.WarmupSeconds = 0;
        o.Workload = TClientsWorkload::Read;
        o.Seed = 42;
        o.Pacing = pacing;
        o.OpenClient = [this] {
            std::unique_ptr<TEngineBackEnd> client = sqlite.engine->Create();
            client->Connect(folder);
            return client;
        };
        o.Probe.Committed = [](int client, int64_t transactions, TCustomDatabase&) {
            if (client == 0 && transactions == 30)
                std::this_thread::sleep_for(kStall);
        };
        if (more)
            more(o);
        TClientsResult r = RunClients(o);
        EXPECT_EQ(r.FirstError(), QString());
        EXPECT_EQ(r.Latency.Count(), uint64_t(r.Transactions()));
        return r;
    }

    const EngineContext sqlite = SqliteContext();
    QTemporaryDir dir;
    std::unique_ptr<TEngineBackEnd> engine;
    QString folder;
};

TEST_F(ClientsOpenLoop, AStallCountsAgainstEveryTransactionItHeldUpOnlyInTheOpenLoop)
{
    // The closed loop: the stall fell between two of the client's transactions, and no latency holds it.
    const TClientsResult closed = runWith({});
    EXPECT_LT(closed.Latency.Max(), kStallUs);
    EXPECT_EQ(closed.ScheduleLag.Count(), 0u);

    // 400 per second, 200 for each client: some 240 of the stalled client's transactions were due in the
    // stall, a tenth of the run's, and those of its first half were held up for more than half of it.
    const TClientsResult open = runWith({400, 0});
    EXPECT_GE(open.Latency.ValueAtPercentile(99), kStallUs / 2);
    EXPECT_GE(open.ScheduleLag.ValueAtPercentile(99), kStallUs / 2);
    EXPECT_EQ(open.ScheduleLag.Count(), uint64_t(open.Transactions()));
    EXPECT_EQ(open.Skipped, 0);
    // The rate paces the clients: three seconds of 400 arrivals each are some 1,200, never the tens of
    // thousands the closed loop runs.
    EXPECT_LT(open.Transactions(), 1400);
    EXPECT_GT(closed.Transactions(), open.Transactions());
}

TEST_F(ClientsOpenLoop, ALatencyLimitSkipsAndCountsTheTransactionsAlreadyLaterThanIt)
{
    const TClientsResult r = runWith({400, 100});
    EXPECT_GT(r.Skipped, 50) << "most of what was due in the stall";
    EXPECT_LE(r.ScheduleLag.Max(), 100000u) << "no transaction ran later than the limit";
    EXPECT_EQ(r.ScheduleLag.Count(), uint64_t(r.Transactions()));
    EXPECT_LT(r.Transactions() + r.Skipped, 1400);
}

TEST_F(ClientsOpenLoop, TheClientsWaitForTheirStartTimeUnlessStoppedAndNeverStartLate)
{
    // An hour ahead: only the stop ends the wait.
    const auto asked = std::chrono::steady_clock::now();
    const TClientsResult stopped = runWith({}, [asked](TClientsOptions& o) {
        o.StartAt = QDateTime::currentDateTimeUtc().addSecs(3600);
        o.StopRequested = [asked] { return std::chrono::steady_clock::now() - asked > std::chrono::milliseconds(300); };
    });
    EXPECT_TRUE(stopped.Stopped);
    EXPECT_TRUE(stopped.Clients.empty()) << "no client began";
    EXPECT_FALSE(stopped.CountedFrom.isValid());

    try {
        RunClients([&] {
            TClientsOptions o;
            o.Clients = 1;
            o.StartAt = QDateTime::currentDateTimeUtc().addSecs(-5);
            o.OpenClient = [this] {
                std::unique_ptr<TEngineBackEnd> client = sqlite.engine->Create();
                client->Connect(folder);
                return client;
            };
            return o;
        }());
        ADD_FAILURE() << "a start time long gone must not start the clients";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message.startsWith(QStringLiteral("The clients were connected 5."))) << e.Message.toStdString();
    }

    // A start a moment ahead: the counted time begins then (the warm-up is 0), on the wall clock.
    const QDateTime at = QDateTime::currentDateTimeUtc().addMSecs(700);
    const TClientsResult r = runWith({}, [at](TClientsOptions& o) {
        o.StartAt = at;
        o.DurationSeconds = 1;
        o.Probe.Committed = {};
    });
    EXPECT_GE(r.CountedFrom, at);
    EXPECT_GT(r.Transactions(), 0);
}

} // namespace
