// Clients runs against a PostgreSQL server of the test's own on loopback, through the remote slot's
// connection file, as the program itself: two processes started together on one server and their records
// merged (the merged percentiles are those of both histograms together), and a primary with a streaming
// standby named in one multi-host string, where reading clients land on the standby and a writing workload
// is refused before it starts.
#include "results/RunRecordJson.h"
#include "support/LoopbackCluster.h"
#include "support/ProgramRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

namespace {

// One cluster serves the whole suite, since its tests need the same two servers and the same data.
// Each test runs the program as a separate process, then judges it by its exit code, its output
// and the JSON records it writes into the cluster's folder.
class ClientsCluster : public ::testing::Test {
protected:
    // Nothing is asserted here: what goes wrong is kept in the static members, and SetUp() turns
    // it into a skip or a failure of each test. The steps build on each other, so the first that
    // fails ends the set-up.
    static void SetUpTestSuite()
    {
        // QCoreApplication keeps references to argc and argv, so both must live as long as it
        // does; locals of this function would not.
        static int argc = 1;
        static char name[] = "clients_cluster_test";
        static char* argv[] = {name, nullptr};
        app_ = new QCoreApplication(argc, argv);
        skip_ = LoopbackCluster::MissingPrograms();
        if (!skip_.isEmpty())
            return;
        cluster_ = new LoopbackCluster;
        if (!cluster_->Failure().isEmpty())
            return;
        // The test data goes in before the standby is copied: the standby has it from its first moment.
        const ProgramOutcome data =
            RunProgram({"run", "--engine", "postgres", "--database", cluster_->Folder({cluster_->PrimaryPort()}),
                        "--test", "createdata", "--records", "200"});
        // Without its data the primary is not copied: the program's error text is kept for SetUp()
        // to report.
        if (data.exitCode != 0)
            setUpFailure_ = QStringLiteral("createdata: ") + data.err;
        else
            cluster_->AddStandby();
    }
    static void TearDownTestSuite()
    {
        // After a skip cluster_ is still null, and deleting null does nothing.
        delete cluster_;
        cluster_ = nullptr;
        delete app_;
    }
    void SetUp() override
    {
        // Must come first: when programs are missing no cluster was made, and the next check would
        // go through a null pointer.
        if (!skip_.isEmpty())
            GTEST_SKIP() << "no PostgreSQL cluster can be made here: " << skip_.toStdString();
        ASSERT_TRUE(cluster_->Failure().isEmpty()) << cluster_->Failure().toStdString();
        ASSERT_TRUE(setUpFailure_.isEmpty()) << setUpFailure_.toStdString();
    }

    // The one clients record the file holds (a run's --json array, or the record merge writes).
    static TRunRecord record(const QString& file)
    {
        std::vector<TRunRecord> records;
        QString error;
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
        // function has to return one. A file that cannot be read gives an empty record, which the
        // callers stop at when they assert its clients part.
        EXPECT_TRUE(ReadRunRecords(file, records, error)) << file.toStdString() << ": " << error.toStdString();
        EXPECT_EQ(records.size(), 1u);
        return records.empty() ? TRunRecord() : records.front();
    }

    // Why the tests cannot run: skip_ says what this machine lacks, setUpFailure_ how createdata
    // failed. Both are empty when all is ready.
    static QString skip_, setUpFailure_;
    // Null until the needed programs are found; owned by the suite and deleted in
    // TearDownTestSuite().
    static LoopbackCluster* cluster_;
    static QCoreApplication* app_;
};

QString ClientsCluster::skip_, ClientsCluster::setUpFailure_;
LoopbackCluster* ClientsCluster::cluster_ = nullptr;
QCoreApplication* ClientsCluster::app_ = nullptr;

TEST_F(ClientsCluster, TwoProcessesStartedTogetherMergeIntoTheHistogramOfBoth)
{
    // Five seconds ahead, so that both processes can start up and connect before the common
    // moment. It is in UTC and with milliseconds, and both get the same text.
    const QString startAt = QDateTime::currentDateTimeUtc().addSecs(5).toString(Qt::ISODateWithMs);
    QStringList files;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const char* side : {"a", "b"}) {
        files << QDir(cluster_->Folders()).filePath(QStringLiteral("%1.json").arg(QLatin1String(side)));
        auto p = std::make_unique<QProcess>();
        // Errors go into the same stream as the output, so that readAll() shows them when a
        // process fails.
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(ProgramPath(),
                 {"run",        "--engine", "postgres",  "--database", cluster_->Folder({cluster_->PrimaryPort()}),
                  "--test",     "clients",  "--clients", "2",          "--duration",
                  "2",          "--warmup", "1",         "--workload", "read",
                  "--start-at", startAt,    "--tag",     "pair",       "--json",
                  files.back()});
        processes.push_back(std::move(p));
    }
    // The processes run side by side, so waiting for them in turn costs no more than the slower
    // one.
    for (auto& p : processes) {
        ASSERT_TRUE(p->waitForFinished(120000));
        ASSERT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    }
    const QString all = QDir(cluster_->Folders()).filePath(QStringLiteral("all.json"));
    const ProgramOutcome merge = RunProgram({"merge", files[0], files[1], "-o", all});
    ASSERT_EQ(merge.exitCode, 0) << merge.err.toStdString();
    std::cout << merge.out.toStdString();

    const TRunRecord a = record(files[0]), b = record(files[1]), m = record(all);
    ASSERT_TRUE(a.clients && b.clients && m.clients);
    // They started their counted seconds together, as asked.
    EXPECT_LE(std::abs(a.clients->countedFrom.msecsTo(b.clients->countedFrom)), 500);
    EXPECT_EQ(a.clients->tag, QStringLiteral("pair"));
    // The expected result is built here from the two single records: a copy of a's histogram with
    // b's added. Percentiles of two runs cannot be averaged or summed, so the counts behind them
    // have to be merged.
    TLatencyHistogram both = a.clients->latency;
    QString error;
    ASSERT_TRUE(both.Merge(b.clients->latency, error));
    EXPECT_EQ(m.clients->latency, both);
    for (double p : {50.0, 99.0, 99.9})
        EXPECT_EQ(m.clients->latency.ValueAtPercentile(p), both.ValueAtPercentile(p)) << p;
    EXPECT_EQ(m.clients->Transactions(), a.clients->Transactions() + b.clients->Transactions());
    // Two clients from each process, kept one by one: 2 + 2 = 4.
    EXPECT_EQ(m.clients->clients.size(), 4u);
    // Both ran over nearly the same seconds, so their rates add up. An average of the two could
    // not exceed the faster one.
    EXPECT_GT(m.clients->Throughput(), std::max(a.clients->Throughput(), b.clients->Throughput()));
    // compare reads the merged record as any other.
    const ProgramOutcome compare = RunProgram({"compare", all, all});
    // The record is compared with itself, so only the reading and the naming are tested: the row
    // carries the merged count of 4 clients, not the 2 of each process.
    EXPECT_EQ(compare.exitCode, 0) << compare.err.toStdString();
    EXPECT_TRUE(compare.out.contains(QStringLiteral("Clients 4 read: p99 ms"))) << compare.out.toStdString();
}

TEST_F(ClientsCluster, ReadingClientsLandOnTheStandbyAndAWritingWorkloadIsRefusedThere)
{
    const QString json = QDir(cluster_->Folders()).filePath(QStringLiteral("standby.json"));
    // The standby's address in the form the program uses both in its printed server line and in
    // each client's record.
    const QString standby = QStringLiteral("127.0.0.1:%1").arg(cluster_->StandbyPort());
    // With prefer-standby libpq passes over the primary, though it is first in the list, as long
    // as a standby can be reached. It would fall back on the primary otherwise, which is why the
    // role is checked below and not just the exit code.
    const ProgramOutcome read = RunProgram({"run", "--engine", "postgres", "--database",
                                            cluster_->Folder({cluster_->PrimaryPort(), cluster_->StandbyPort()},
                                                             QStringLiteral("target_session_attrs=prefer-standby")),
                                            "--test", "clients", "--clients", "3", "--duration", "1", "--warmup", "0",
                                            "--workload", "read", "--json", json});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    std::cout << read.out.toStdString();
    EXPECT_TRUE(read.out.contains(QStringLiteral("  Server %1 (standby): 3 clients").arg(standby)))
        << read.out.toStdString();
    const TRunRecord r = record(json);
    ASSERT_TRUE(r.clients.has_value());
    ASSERT_EQ(r.clients->clients.size(), 3u);
    // Each client has its own connection, so where it landed is checked client by client; the
    // printed line gives only the sum for the server.
    for (const TClientCount& c : r.clients->clients) {
        EXPECT_EQ(c.server, standby);
        EXPECT_EQ(c.serverRole, QStringLiteral("standby"));
        EXPECT_GT(c.transactions, 0);
    }

    // The primary, first in the list, takes the clients of a string that asks for no standby.
    const ProgramOutcome any = RunProgram({"run", "--engine", "postgres", "--database",
                                           cluster_->Folder({cluster_->PrimaryPort(), cluster_->StandbyPort()},
                                                            QStringLiteral("target_session_attrs=any")),
                                           "--test", "clients", "--clients", "2", "--duration", "1", "--warmup", "0",
                                           "--workload", "read-write"});
    // The same two hosts, now with a writing workload: it succeeds because the clients reach the
    // primary.
    ASSERT_EQ(any.exitCode, 0) << any.err.toStdString();
    EXPECT_TRUE(
        any.out.contains(QStringLiteral("  Server 127.0.0.1:%1 (primary): 2 clients").arg(cluster_->PrimaryPort())))
        << any.out.toStdString();

    // With target_session_attrs=standby libpq takes no other kind of server, so the writing
    // clients cannot end up on the primary.
    const ProgramOutcome write = RunProgram({"run", "--engine", "postgres", "--database",
                                             cluster_->Folder({cluster_->PrimaryPort(), cluster_->StandbyPort()},
                                                              QStringLiteral("target_session_attrs=standby")),
                                             "--test", "clients", "--clients", "2", "--duration", "1", "--warmup", "0",
                                             "--workload", "read-write"});
    // The run has to end with an error that names the client and the server it reached.
    EXPECT_EQ(write.exitCode, 1);
    EXPECT_TRUE(
        write.err.contains(QStringLiteral("Client 1 reached %1, a standby, which takes no writes").arg(standby)))
        << write.err.toStdString() << write.out.toStdString();
}

} // namespace
