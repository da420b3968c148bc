// Merging clients runs of several processes: the merged histogram is that of every transaction (its
// percentiles those of the runs' values together, not an average of the runs' percentiles), the seconds
// line up on the wall clock, the merged record reads back and compares like any other, merges again, and
// runs that did not measure the same thing together are refused with the reason; the merge command's exit
// codes and its refusal to write over anything but a regular file.
#include "results/ClientsRecordJson.h"
#include "results/RunComparison.h"
#include "results/RunMerge.h"
#include "results/RunRecordJson.h"
#include "results/StepStatistics.h"
#include "results/StoredRuns.h"
#include "support/ProgramRun.h"
#include "support/TempFolder.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Checks merging at three levels: records merged in memory, their JSON read back, and the merge
// command run as a program. A builder makes synthetic runs whose latencies, seeds and per-second
// counts are known, so a merged result can be compared with figures worked out from those inputs.
// The refusal tests go through tables of cases: each starts again from a good record, changes one
// part of it and looks for the expected reason in the error text. Counted times are offsets from
// this fixed instant, so the alignment of seconds does not depend on when the tests run.
const QDateTime kCountedFrom = QDateTime::fromMSecsSinceEpoch(1765000000000, Qt::UTC);

// A clients run of `clients` clients over four counted seconds from kCountedFrom plus fromMs, its latencies
// the values given (each client's share in turn), its seconds' counts perSecond.
TRunRecord run(const QString& id, uint64_t seed, int clients, const std::vector<uint64_t>& latencies,
               std::vector<int64_t> perSecond, qint64 fromMs = 0)
{
    // The caller keeps latencies and perSecond in agreement, as nothing here checks it: 90
    // latencies go with 30 + 20 + 20 + 20. The start lies 1.5 s before the counted time, which
    // leaves room for the one-second warm-up.
    TRunRecord r;
    r.run.id = id;
    r.run.start = kCountedFrom.addMSecs(fromMs - 1500);
    r.run.end = kCountedFrom.addMSecs(fromMs + 4100);
    r.run.programVersion = QStringLiteral("1.0.0.100");
    r.run.test = QStringLiteral("Concurrent Clients Test");
    r.run.parameters = {{QStringLiteral("clients"), clients}, {QStringLiteral("workload"), QStringLiteral("read")}};
    r.engine.slot = QStringLiteral("ADS");
    r.engine.engine = QStringLiteral("PostgreSQL");
    r.engine.connection = QStringLiteral("remote server");
    r.engine.database = QStringLiteral("tarnwick");
    TClientsRecord c;
    c.workload = QStringLiteral("read");
    c.durationSeconds = 4;
    c.warmupSeconds = 1;
    c.seconds = 4;
    c.seed = seed;
    c.tag = QStringLiteral("night-1");
    c.countedFrom = kCountedFrom.addMSecs(fromMs);
    c.perSecond = std::move(perSecond);
    // Client i gets the run's seed plus i, the rule the reader later checks for each merged run.
    // Its transactions start at 0 and are counted below.
    for (int i = 0; i < clients; ++i)
        c.clients.push_back(
            {seed + uint64_t(i), 0, 0, {}, {}, QStringLiteral("10.0.0.%1:5432").arg(i + 1), QStringLiteral("primary")});
    // Latencies are dealt out in turn, so with 2 clients and 3 values the clients have 2 and 1
    // transactions. Recording and counting in the same loop keeps the histogram's count equal to
    // the clients' sum.
    for (size_t i = 0; i < latencies.size(); ++i) {
        c.latency.Record(latencies[i]);
        ++c.clients[i % size_t(clients)].transactions;
    }
    // The step's name carries the number of clients, which is how a merged run of 2 + 3 clients
    // can be recognised by "Clients 5". The steps are derived from the spans, so the spans must be
    // set first.
    r.spans = {{QStringLiteral("Clients %1").arg(clients), TSpanKind::Execute, 1, 4000, c.Transactions()}};
    r.steps = RunStatistics(r.spans);
    r.clients = std::move(c);
    return r;
}

// The value of nearest rank p of the values, as the histogram answers it: to its bucket.
uint64_t nearestRank(std::vector<uint64_t> values, double p, const TLatencyHistogram& layout)
{
    // The rank is p percent of the count, rounded up and at least 1: for p = 99, 90 values give
    // rank 90 (from 89.1) and 100 values give rank 99. The value found is raised to the top of its
    // bucket but capped at the largest value, since a bucket may reach beyond what was recorded.
    std::sort(values.begin(), values.end());
    const size_t rank = size_t(std::ceil(p / 100.0 * double(values.size())));
    const uint64_t v = values[std::max<size_t>(rank, 1) - 1];
    return std::min(layout.HighestEquivalentValue(layout.IndexOf(v)), values.back());
}

TRunRecord roundTrip(const TRunRecord& r)
{
    // A failed read is reported with EXPECT, as gtest's ASSERT cannot be used in a function that
    // returns a value. The test therefore goes on after a failure, and callers check that clients
    // is present before they use it.
    TRunRecord back;
    QString error;
    EXPECT_TRUE(RunRecordFromJson(RunRecordToJson(r), back, error)) << error.toStdString();
    return back;
}

TEST(RunMerge, TheMergedHistogramIsEveryTransactionsAndTheSecondsLineUpOnTheWallClock)
{
    // A fast machine and a slow one: their p99s averaged would say 10.45 ms, every transaction's is 20 ms.
    std::vector<uint64_t> fast(90, 500), slow(10, 20000);
    // The fast run's p99 is its rank 90, this single 900 us value. Averaged with the slow run's 20
    // ms that gives the 10.45 ms named above, while rank 99 of the 100 values together falls among
    // the ten of 20 ms.
    fast.back() = 900;
    // The second run's counted time began 0.7 s later: its seconds fall one wall-clock second later.
    const TRunRecord a = run(QStringLiteral("run-a"), 100, 2, fast, {30, 20, 20, 20});
    const TRunRecord b = run(QStringLiteral("run-b"), 7, 3, slow, {4, 3, 2, 1}, 700);
    TRunRecord merged;
    QString error;
    ASSERT_TRUE(MergeClientsRuns({{"a.json", a}, {"b.json", b}}, merged, error)) << error.toStdString();
    const TClientsRecord& m = *merged.clients;

    std::vector<uint64_t> all = fast;
    all.insert(all.end(), slow.begin(), slow.end());
    // The histogram is checked in two ways: against a direct merge of the two histograms, and
    // below against percentiles taken from the raw values, which would also show an error inside
    // the histogram's own Merge.
    TLatencyHistogram both = a.clients->latency;
    ASSERT_TRUE(both.Merge(b.clients->latency, error));
    EXPECT_EQ(m.latency, both);
    for (double p : {50.0, 90.0, 95.0, 99.0, 99.9, 100.0}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(m.latency.ValueAtPercentile(p), nearestRank(all, p, m.latency));
    }
    EXPECT_EQ(m.latency.ValueAtPercentile(99), 20000u);
    EXPECT_EQ(m.latency.Max(), 20000u);

    // The 0.7 s offset rounds to one whole second, so the second run's 4, 3, 2, 1 are added from
    // index 1: 30, 20 + 4, 20 + 3, 20 + 2, and a fifth second with 1. The sum stays 100.
    EXPECT_EQ(m.perSecond, (std::vector<int64_t>{30, 24, 23, 22, 1}));
    EXPECT_EQ(m.Transactions(), 100);
    // Unlike the buckets, the measured time keeps the exact offset: from the first run's counted
    // start to the second run's counted end is 0.7 + 4 s.
    EXPECT_DOUBLE_EQ(m.seconds, 4.7);
    EXPECT_EQ(m.countedFrom, kCountedFrom);
    // Clients follow in the order of the runs given: indexes 0 and 1 are run-a's, 2 to 4 are
    // run-b's, whose seeds begin again at 7.
    ASSERT_EQ(m.clients.size(), 5u);
    EXPECT_EQ(m.clients[2].seed, 7u);
    EXPECT_EQ(m.clients[4].server, QStringLiteral("10.0.0.3:5432"));
    ASSERT_EQ(m.sources.size(), 2u);
    EXPECT_EQ(m.sources[1].runId, QStringLiteral("run-b"));
    EXPECT_EQ(m.sources[1].clients, 3);
    EXPECT_EQ(merged.run.start, a.run.start);
    EXPECT_EQ(merged.run.end, b.run.end);
    EXPECT_NE(merged.run.id, a.run.id);
    EXPECT_EQ(merged.steps.front().step, QStringLiteral("Clients 5"));

    // It reads back as written, and compare takes its throughput and p99 as any clients run's.
    const TRunRecord back = roundTrip(merged);
    ASSERT_TRUE(back.clients.has_value());
    EXPECT_EQ(back.clients->latency, m.latency);
    EXPECT_EQ(back.clients->perSecond, m.perSecond);
    EXPECT_EQ(back.clients->sources.size(), 2u);
    EXPECT_EQ(back.clients->clients[4].serverRole, QStringLiteral("primary"));
    const TRunComparison c = CompareRunSets({back}, {back}, 1.1, 1);
    ASSERT_EQ(c.steps.size(), 2u);
    EXPECT_FALSE(c.AnySlower());

    // A merged record merges again; its runs then count once each.
    const TRunRecord third = run(QStringLiteral("run-c"), 55, 1, {800, 800}, {1, 1, 0, 0}, 200);
    // The first input here is itself a merge of two runs. Its sources are taken over one by one,
    // giving 3 and not 2, and the transactions are 100 + 2.
    TRunRecord again;
    ASSERT_TRUE(MergeClientsRuns({{"all.json", back}, {"c.json", third}}, again, error)) << error.toStdString();
    EXPECT_EQ(again.clients->sources.size(), 3u);
    EXPECT_EQ(again.clients->Transactions(), 102);
    roundTrip(again);
    // The file names differ, so the repetition is found only by looking at the run ids inside the
    // merged record's sources.
    EXPECT_FALSE(MergeClientsRuns({{"all.json", back}, {"b.json", b}}, again, error));
    EXPECT_EQ(error, QStringLiteral("b.json: the run run-b is given twice; its transactions would count twice"));
}

TEST(RunMerge, RunsThatDidNotMeasureTheSameThingTogetherAreRefusedWithTheReason)
{
    using Edit = std::function<void(TRunRecord&)>;
    // This donor run has no latencies: its empty histogram can be swapped for one of another
    // layout while its clients' transactions, all 0, still agree with it. The layout is then the
    // difference the merge has to name.
    TRunRecord layout = run(QStringLiteral("run-b"), 7, 1, {}, {0, 0, 0, 0});
    layout.clients->latency = TLatencyHistogram({1, 60000000, 5});
    const struct {
        const char* name;
        Edit edit;
        const char* reason;
    } cases[] = {
        {"another workload", [](TRunRecord& r) { r.clients->workload = QStringLiteral("read-write"); },
         "a.json and b.json do not merge: workloads differ (read, read-write)"},
        {"another duration", [](TRunRecord& r) { r.clients->durationSeconds = 5; },
         "a.json and b.json do not merge: durations differ (4 s, 5 s)"},
        {"another warm-up", [](TRunRecord& r) { r.clients->warmupSeconds = 0; }, "warm-ups differ (1 s, 0 s)"},
        {"another tag", [](TRunRecord& r) { r.clients->tag.clear(); }, "tags differ (night-1, none)"},
        {"another engine", [](TRunRecord& r) { r.engine.engine = QStringLiteral("SQLite"); },
         "engines differ (PostgreSQL, SQLite)"},
        {"another histogram layout", [&](TRunRecord& r) { r.clients = layout.clients; }, "histogram layouts differ"},
        {"no wall-clock start", [](TRunRecord& r) { r.clients->countedFrom = QDateTime(); },
         "b.json does not say when its counted time began"},
        {"not started together", [](TRunRecord& r) { r.clients->countedFrom = r.clients->countedFrom.addMSecs(1500); },
         "the runs' counted times began 1.500 s apart (at most 1 s merge): start them together with --start-at"},
        {"no clients run", [](TRunRecord& r) { r.clients.reset(); }, "b.json is no run of the Concurrent Clients"},
        {"the same run", [](TRunRecord& r) { r.run.id = QStringLiteral("run-a"); }, "the run run-a is given twice"},
        {"an open loop", [](TRunRecord& r) { r.clients->rate = 100; }, "loops differ (closed, open)"},
    };
    // Both runs are valid and start at the same instant, so without the edit they would merge. The
    // 1.5 s case exceeds the limit of 1 s that the 0.7 s offset of the first test stays within.
    const TRunRecord a = run(QStringLiteral("run-a"), 100, 2, {500, 600}, {1, 1, 0, 0});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that one edit cannot carry over and hide the reason of the
        // next.
        TRunRecord b = run(QStringLiteral("run-b"), 7, 1, {700}, {0, 1, 0, 0});
        c.edit(b);
        TRunRecord merged;
        // A marker for the output parameter: a refused merge must leave the caller's record as it
        // was, not half filled.
        merged.run.test = QStringLiteral("untouched");
        QString error;
        EXPECT_FALSE(MergeClientsRuns({{"a.json", a}, {"b.json", b}}, merged, error));
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        EXPECT_EQ(merged.run.test, QStringLiteral("untouched"));
    }
}

TEST(RunMerge, OpenLoopsAddTheirRatesSkipsAndScheduleLags)
{
    const auto open = [](const QString& id, uint64_t seed, std::vector<uint64_t> lags, int limitMs) {
        // One latency is made for each lag, because an open loop's lag histogram has to count as
        // many entries as there are transactions. All of them fall in the first counted second.
        TRunRecord r = run(id, seed, 1, std::vector<uint64_t>(lags.size(), 900), {int64_t(lags.size()), 0, 0, 0});
        r.clients->rate = 250;
        r.clients->latencyLimitMs = limitMs;
        r.clients->skipped = 3;
        for (uint64_t lag : lags)
            r.clients->scheduleLag.Record(lag);
        return r;
    };
    const TRunRecord a = open(QStringLiteral("run-a"), 1, {10, 20, 30}, 50),
                     b = open(QStringLiteral("run-b"), 2, {40}, 50);
    TRunRecord merged;
    QString error;
    ASSERT_TRUE(MergeClientsRuns({{"a", a}, {"b", b}}, merged, error)) << error.toStdString();
    const TRunRecord back = roundTrip(merged);
    ASSERT_TRUE(back.clients.has_value());
    // Rates and skips are sums, 250 + 250 and 3 + 3. The latency limit is a setting both runs
    // share, so it stays 50 and a difference in it is refused below.
    EXPECT_DOUBLE_EQ(back.clients->rate, 500);
    EXPECT_EQ(back.clients->skipped, 6);
    EXPECT_EQ(back.clients->latencyLimitMs, 50);
    EXPECT_EQ(back.clients->scheduleLag.Count(), 4u);
    EXPECT_EQ(back.clients->scheduleLag.Max(), 40u);

    EXPECT_FALSE(MergeClientsRuns({{"a", a}, {"b", open(QStringLiteral("run-b"), 2, {40}, 0)}}, merged, error));
    EXPECT_TRUE(error.contains(QStringLiteral("latency limits differ (50 ms, 0 ms)"))) << error.toStdString();

    // The reader: an open loop's figures come all together and agree with its transactions.
    const QJsonObject valid = RunRecordToJson(a);
    const struct {
        const char* key;
        QJsonValue value;
        const char* reason;
    } cases[] = {
        {"rate_per_s", QJsonValue::Undefined, "\"latency_limit_ms\" without \"rate_per_s\""},
        {"rate_per_s", 0, "\"rate_per_s\" is not a rate above 0"},
        {"schedule_lag_us", QJsonValue::Undefined, "\"schedule_lag_us\": not an object"},
        {"schedule_lag_us", TLatencyHistogram().ToJson(), "\"schedule_lag_us\" counts 0 transactions, not 3"},
        {"skipped", -1, "\"skipped\" is -1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        QJsonObject o = valid;
        QJsonObject clients = o.value(QLatin1String("clients")).toObject();
        // An undefined value in the table means that the key is left out, as opposed to present
        // with a bad value.
        if (c.value.isUndefined())
            clients.remove(QLatin1String(c.key));
        else
            clients.insert(QLatin1String(c.key), c.value);
        // Qt's JSON objects are values: toObject gave a copy, so the edited part must be put back
        // or the reader would see the valid record.
        o.insert(QStringLiteral("clients"), clients);
        TRunRecord r;
        EXPECT_FALSE(RunRecordFromJson(o, r, error));
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
    }
}

TEST(RunMerge, AMergedRecordWhoseRunsDoNotAddUpIsRefusedByTheReader)
{
    TRunRecord merged;
    QString error;
    ASSERT_TRUE(MergeClientsRuns({{"a", run(QStringLiteral("run-a"), 100, 2, {500, 600}, {1, 1, 0, 0})},
                                  {"b", run(QStringLiteral("run-b"), 7, 1, {700}, {0, 1, 0, 0}, 600)}},
                                 merged, error));
    const QJsonObject valid = RunRecordToJson(merged);
    const auto editSources = [](const std::function<void(QJsonArray&)>& edit) {
        // The edit is captured by value because the returned function is called later, from the
        // loop, when the temporary passed to editSources is gone.
        return [edit](QJsonObject& c) {
            QJsonArray s = c.value(QLatin1String("merged_from")).toArray();
            edit(s);
            c.insert(QStringLiteral("merged_from"), s);
        };
    };
    const struct {
        const char* name;
        std::function<void(QJsonObject&)> edit;
        const char* reason;
    } cases[] = {
        {"a run's clients more than listed", editSources([](QJsonArray& s) {
             // The second run really has 1 client. Claiming 2 makes the sources add up to 2 + 2 =
             // 4 against the 3 clients listed.
             QJsonObject o = s[1].toObject();
             o.insert(QStringLiteral("clients"), 2);
             s[1] = o;
         }),
         "the merged runs have 4 clients, but \"per_client\" lists 3"},
        {"a client's seed not its run's", editSources([](QJsonArray& s) {
             // Client 3 is the first client of the second run, so its seed, 7, must equal that
             // run's seed plus 0. The messages number clients and runs from 1, the arrays from 0.
             QJsonObject o = s[1].toObject();
             o.insert(QStringLiteral("seed"), QStringLiteral("8"));
             s[1] = o;
         }),
         "client 3: its seed is not its run's seed plus 0"},
        {"a run without its start", editSources([](QJsonArray& s) {
             QJsonObject o = s[0].toObject();
             o.remove(QStringLiteral("counted_from_utc"));
             s[0] = o;
         }),
         "merged run 1: \"counted_from_utc\" is not a date and time"},
        {"seconds beyond the spread", [](QJsonObject& c) { c.insert(QStringLiteral("seconds"), 5.5); },
         "\"seconds\" is not a time from 0 to the duration, 5 s"},
        {"a tag of other characters", [](QJsonObject& c) { c.insert(QStringLiteral("tag"), QStringLiteral("a b")); },
         "\"tag\" is not 1 to 64 letters"},
        {"a server of no role",
         [](QJsonObject& c) {
             QJsonArray list = c.value(QLatin1String("per_client")).toArray();
             QJsonObject o = list[0].toObject();
             o.remove(QStringLiteral("server_role"));
             list[0] = o;
             c.insert(QStringLiteral("per_client"), list);
         },
         "client 1: \"server_role\" is neither \"primary\" nor \"standby\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject o = valid;
        QJsonObject clients = o.value(QLatin1String("clients")).toObject();
        c.edit(clients);
        o.insert(QStringLiteral("clients"), clients);
        TRunRecord r;
        EXPECT_FALSE(RunRecordFromJson(o, r, error));
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
    }
}

TEST(MergeCommand, ExitCodesAndOutputs)
{
    // QCoreApplication keeps a reference to argc and uses argv as long as it lives, so both must
    // outlast it.
    static int argc = 1;
    static char name[] = "run_merge_test";
    static char* argv[] = {name, nullptr};
    const QCoreApplication app(argc, argv);
    TempFolder folder;
    const QString a = folder.sub(QStringLiteral("a.json")), b = folder.sub(QStringLiteral("b.json")),
                  all = folder.sub(QStringLiteral("all.json"));
    QString error;
    // Below 256 us every microsecond has a bucket of its own: the percentiles are the values themselves.
    ASSERT_TRUE(WriteRunRecord(a, run(QStringLiteral("run-a"), 100, 2, {100, 200}, {1, 1, 0, 0}), error));
    TRunRecord other = run(QStringLiteral("run-b"), 7, 1, {250}, {0, 1, 0, 0});
    ASSERT_TRUE(WriteRunRecord(b, other, error));

    // The merged values are 100, 200 and 250 us: p50 is rank 2 (1.5 rounded up), p99 rank 3, and 3
    // transactions in 4 s, 0.75 per second, print as 0.8. Run a alone has ranks 1 and 2, hence
    // 0.100 and 0.200 ms.
    ProgramOutcome o = RunProgram({"merge", a, b, "-o", all});
    ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
    EXPECT_TRUE(o.out.contains(QStringLiteral("a.json: clients 2, transactions 2, 4.000 s, 0.5 per s, p50 0.100 ms, "
                                              "p99 0.200 ms")))
        << o.out.toStdString();
    EXPECT_TRUE(o.out.contains(QStringLiteral("merged: clients 3, transactions 3, 4.000 s, 0.8 per s, p50 0.200 ms, "
                                              "p99 0.250 ms")))
        << o.out.toStdString();
    TRunRecord merged;
    ASSERT_TRUE(ReadRunRecord(all, merged, error)) << error.toStdString();
    EXPECT_EQ(merged.clients->clients.size(), 3u);
    // Compare Results lists it among the stored runs as any other.
    const TStoredRun stored = ReadStoredRun(all);
    EXPECT_TRUE(stored.readable) << stored.error.toStdString();
    o = RunProgram({"compare", all, all});
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString() << o.out.toStdString();

    // A refusal writes nothing; bad arguments and outputs that are no regular file exit 2.
    other.clients->workload = QStringLiteral("queries");
    // Overwrites b.json, which from here on no longer merges with a.json. The table of bad
    // arguments below does not use b.
    ASSERT_TRUE(WriteRunRecord(b, other, error));
    const QString refused = folder.sub(QStringLiteral("refused.json"));
    o = RunProgram({"merge", a, b, "-o", refused});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_TRUE(o.err.contains(QStringLiteral("workloads differ (read, queries)"))) << o.err.toStdString();
    EXPECT_FALSE(QFile::exists(refused));
    const QString fifo = folder.sub(QStringLiteral("fifo"));
    // Opening a FIFO write-only blocks until a reader comes, and none does here. The command has
    // to turn it down by its file type rather than by trying to write.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QStringList args;
        const char* reason;
    } bad[] = {
        {{"merge", a, a}, "-o is missing"},
        {{"merge", "-o", all}, "no record to merge is given"},
        {{"merge", a, "--fast", "-o", all}, "unknown option '--fast'"},
        {{"merge", a, folder.sub("missing.json"), "-o", all}, "missing.json: "},
        {{"merge", a, "-o", fifo}, "cannot write"},
        {{"merge", a, "-o", folder.path()}, "cannot write"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.reason);
        o = RunProgram(c.args);
        // Exit code 2 sets these apart from the 1 of records that were read but do not belong
        // together, so a script can tell a wrong call from runs that do not match.
        EXPECT_EQ(o.exitCode, 2);
        EXPECT_TRUE(o.err.contains(QLatin1String(c.reason))) << o.err.toStdString();
        EXPECT_TRUE(o.err.contains(QStringLiteral("tarnwick merge A.json B.json"))) << "the usage follows";
    }
}

} // namespace
