// The figures the Compare Results window charts for clients runs, from a small table of known records: the
// latency at each mark as the merged histogram gives it, the sweeps the runs form and those they do not, the
// runs left out, and the CSV of each chart.
#include "results/ClientsFigures.h"
#include "results/Csv.h"

#include <deque>
#include <gtest/gtest.h>

namespace {

struct Run {
    const char* engine;
    const char* version;
    const char* workload;
    int clients;
    int startSecond; // after a fixed moment: the order the runs were made in
};

// The runs of a table, each with a clients part: its latencies i * clients * 10 us for i = 1..100, and three
// counted seconds of 100 * clients transactions, then 50 * clients.
class Records {
public:
    TRunRecord* add(const Run& r)
    {
        TRunRecord& rec = records_.emplace_back();
        rec.run.id = QStringLiteral("run-%1").arg(records_.size());
        rec.run.test = QStringLiteral("Concurrent Clients Test");
        rec.run.start = QDateTime::fromMSecsSinceEpoch(1765000000000, Qt::UTC).addSecs(r.startSecond);
        rec.engine.engine = QLatin1String(r.engine);
        rec.engine.version = QLatin1String(r.version);
        rec.engine.connection = QStringLiteral("embedded");
        TClientsRecord c;
        c.workload = QLatin1String(r.workload);
        c.seconds = 3;
        c.perSecond = {100 * r.clients, 100 * r.clients, 50 * r.clients};
        for (int i = 0; i < r.clients; ++i)
            c.clients.push_back({uint64_t(i), 250, 0, {}, {}});
        for (int i = 1; i <= 100; ++i)
            c.latency.Record(uint64_t(i * r.clients * 10));
        rec.clients = std::move(c);
        return &rec;
    }
    // A record of the test made before runs kept their clients figures.
    const TRunRecord* addOlder(int startSecond)
    {
        TRunRecord& rec = records_.emplace_back();
        rec.run.test = QStringLiteral("Concurrent Clients Test");
        rec.run.start = QDateTime::fromMSecsSinceEpoch(1765000000000, Qt::UTC).addSecs(startSecond);
        rec.engine.engine = QStringLiteral("SQLite");
        rec.steps.push_back({QStringLiteral("Clients 4"), 1, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 0});
        return &rec;
    }

private:
    std::deque<TRunRecord> records_; // stays where it is as it grows
};

std::vector<int> clientsOf(const TClientsSweep& sweep)
{
    std::vector<int> out;
    for (const TSweepPoint& p : sweep.points)
        out.push_back(p.clients);
    return out;
}

} // namespace

TEST(ClientsFigures, LatencyMarksAreTheMergedHistogramsAndThroughputItsCountedTime)
{
    Records records;
    TRunRecord* record = records.add({"SQLite", "3.40", "read", 4, 0});
    // Two clients' histograms merged, as the run merges them: values of 7 us to 90 ms, and one slow outlier.
    TClientsRecord& c = *record->clients;
    TLatencyHistogram a, b;
    for (uint64_t us = 7; us < 90000; us = us * 11 / 10 + 1)
        a.Record(us);
    for (uint64_t us = 30; us < 3000; us += 13)
        b.Record(us);
    b.Record(2500000);
    QString error;
    ASSERT_TRUE(a.Merge(b, error)) << error.toStdString();
    c.latency = a;

    const TClientsFigures f = ClientsFigures(CompareFigures({record}));
    ASSERT_EQ(f.runs.size(), 1u);
    const TClientsRun& run = f.runs[0];
    EXPECT_EQ(run.clients, 4);
    EXPECT_EQ(run.workload, QStringLiteral("read"));
    EXPECT_EQ(run.transactions, 1000);
    EXPECT_DOUBLE_EQ(run.throughput, 1000 / 3.0);
    EXPECT_EQ(run.PerSecond(), (std::vector<int64_t>{400, 400, 200}));
    const std::vector<TLatencyMark>& marks = LatencyMarks();
    ASSERT_EQ(marks.size(), 6u);
    ASSERT_EQ(run.latencyMs.size(), marks.size());
    const double percentiles[] = {50, 90, 95, 99, 99.9};
    for (size_t m = 0; m < 5; ++m) {
        EXPECT_EQ(marks[m].percentile, percentiles[m]);
        EXPECT_DOUBLE_EQ(run.latencyMs[m], double(a.ValueAtPercentile(percentiles[m])) / 1000) << marks[m].name;
    }
    EXPECT_STREQ(marks[kP99Mark].name, "p99");
    // The maximum is the exact slowest transaction, not its bucket's.
    EXPECT_DOUBLE_EQ(run.latencyMs[5], 2500.0);
    for (size_t m = 1; m < marks.size(); ++m)
        EXPECT_GE(run.latencyMs[m], run.latencyMs[m - 1]) << m;
}

TEST(ClientsFigures, SweepsJoinRunsOfOneEngineAndWorkloadInClientsOrder)
{
    Records records;
    const std::vector<const TRunRecord*> runs = {
        records.add({"SQLite", "3.40", "read", 4, 0}),        records.add({"SQLite", "3.40", "read", 1, 10}),
        records.add({"Firebird", "3.0", "read", 2, 15}),      records.add({"SQLite", "3.40", "read", 2, 20}),
        records.add({"SQLite", "3.40", "read-write", 8, 25}), // another workload: alone
        records.add({"SQLite", "3.45", "read", 8, 30}),       // another version of the engine: alone
        records.add({"Firebird", "3.0", "read", 8, 35}),      records.addOlder(40),
        records.add({"SQLite", "3.40", "read", 1, 50}), // a second sweep of the first: 1 comes again
        records.add({"SQLite", "3.40", "read", 16, 60}),
    };
    // Given out of the order they were made in: the sweeps follow the runs' starts.
    const std::vector<const TRunRecord*> given = {runs[9], runs[3], runs[0], runs[1], runs[2],
                                                  runs[4], runs[5], runs[6], runs[7], runs[8]};
    const TCompareFigures compared = CompareFigures(given);
    const TClientsFigures f = ClientsFigures(compared);

    ASSERT_EQ(f.runs.size(), 9u);
    EXPECT_EQ(f.leftOut, QStringList{compared.runs[8].label});
    EXPECT_TRUE(f.withoutCounted.isEmpty());
    ASSERT_EQ(f.sweeps.size(), 3u);
    // By the start of their first run: SQLite's 4, 1, 2 (one sweep however the runs were given), Firebird's,
    // then SQLite's second sweep.
    EXPECT_EQ(clientsOf(f.sweeps[0]), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(clientsOf(f.sweeps[1]), (std::vector<int>{2, 8}));
    EXPECT_EQ(clientsOf(f.sweeps[2]), (std::vector<int>{1, 16}));
    EXPECT_EQ(f.sweeps[1].label, QStringLiteral("Firebird embedded, read"));
    EXPECT_TRUE(f.sweeps[0].label.startsWith(QStringLiteral("SQLite embedded, read, from ")))
        << f.sweeps[0].label.toStdString();
    EXPECT_NE(f.sweeps[0].label, f.sweeps[2].label);
    for (const TClientsSweep& sweep : f.sweeps)
        for (const TSweepPoint& p : sweep.points) {
            const TClientsRun& run = f.runs[p.run];
            EXPECT_EQ(run.clients, p.clients);
            EXPECT_EQ(run.workload, sweep.workload);
            EXPECT_DOUBLE_EQ(p.throughput, run.throughput);
            EXPECT_DOUBLE_EQ(p.p99Ms, run.latencyMs[kP99Mark]);
            EXPECT_DOUBLE_EQ(p.throughput, 250.0 * p.clients / 3);
        }
    // The read-write run and the run of the other version stand alone.
    ASSERT_EQ(f.unswept.size(), 2u);
    for (size_t i : f.unswept)
        EXPECT_EQ(f.runs[i].clients, 8);
    EXPECT_NE(f.runs[f.unswept[0]].workload, f.runs[f.unswept[1]].workload);
}

TEST(ClientsFigures, RunsWithoutFiguresAreLeftOutAndNoSweepOfOneRun)
{
    Records records;
    // Stopped while warming up: no transaction counted.
    TRunRecord* stopped = records.add({"SQLite", "3.40", "read", 2, 0});
    stopped->clients.emplace();
    const std::vector<const TRunRecord*> runs = {records.addOlder(5), stopped,
                                                 records.add({"SQLite", "3.40", "read", 4, 10}),
                                                 records.add({"SQLite", "3.40", "read", 4, 20})};
    const TCompareFigures compared = CompareFigures(runs);
    const TClientsFigures f = ClientsFigures(compared);
    EXPECT_EQ(f.leftOut, QStringList{compared.runs[0].label});
    EXPECT_EQ(f.withoutCounted, QStringList{compared.runs[1].label});
    ASSERT_EQ(f.runs.size(), 2u);
    // The same clients twice: two sweeps of one run each, which are none.
    EXPECT_TRUE(f.sweeps.empty());
    EXPECT_EQ(f.unswept, (std::vector<size_t>{0, 1}));
}

TEST(ClientsFigures, EachChartsCsvHoldsItsFigures)
{
    Records records;
    const std::vector<const TRunRecord*> runs = {records.add({"SQLite", "3.40", "read", 1, 0}),
                                                 records.add({"SQLite", "3.40", "read", 2, 10}), records.addOlder(20)};
    const TClientsFigures f = ClientsFigures(CompareFigures(runs));
    ASSERT_EQ(f.runs.size(), 2u);

    const std::vector<QStringList> perSecond = ParseCsv(ClientsFiguresCsv(f, TClientsChart::ThroughputOverTime));
    ASSERT_EQ(perSecond.size(), 7u);
    EXPECT_EQ(perSecond[0], (QStringList{"run_id", "run", "engine", "workload", "clients", "second", "transactions"}));
    EXPECT_EQ(perSecond[4], (QStringList{"run-2", f.runs[1].label, "SQLite", "read", "2", "1", "200"}));
    EXPECT_EQ(perSecond[6].mid(5), (QStringList{"3", "100"}));

    const std::vector<QStringList> latency = ParseCsv(ClientsFiguresCsv(f, TClientsChart::LatencyPercentiles));
    ASSERT_EQ(latency.size(), 3u);
    EXPECT_EQ(latency[0].mid(5), (QStringList{"transactions", "transactions_per_s", "p50_ms", "p90_ms", "p95_ms",
                                              "p99_ms", "p99.9_ms", "max_ms"}));
    for (size_t r = 0; r < 2; ++r) {
        ASSERT_EQ(latency[r + 1].size(), 13);
        EXPECT_EQ(latency[r + 1][5], QString::number(f.runs[r].transactions));
        EXPECT_EQ(latency[r + 1][6], CsvNumber(f.runs[r].throughput));
        for (size_t m = 0; m < 6; ++m)
            EXPECT_EQ(latency[r + 1][7 + qsizetype(m)], CsvNumber(f.runs[r].latencyMs[m])) << m;
    }
    // Latencies i * 10 us of one client: the slowest took 1 ms.
    EXPECT_EQ(latency[1][12], QStringLiteral("1"));

    const std::vector<QStringList> sweep = ParseCsv(ClientsFiguresCsv(f, TClientsChart::Sweep));
    ASSERT_EQ(sweep.size(), 3u);
    EXPECT_EQ(sweep[0],
              (QStringList{"sweep", "run_id", "run", "engine", "workload", "clients", "transactions_per_s", "p99_ms"}));
    EXPECT_EQ(sweep[1].mid(0, 2), (QStringList{"SQLite embedded, read", "run-1"}));
    EXPECT_EQ(sweep[2][5], QStringLiteral("2"));
    EXPECT_EQ(sweep[2][7], CsvNumber(f.sweeps[0].points[1].p99Ms));
}
