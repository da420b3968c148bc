// The compare command, run as the program itself: the table of steps and its summary line, the exit code
// of each outcome (faster, equal, slower, a step missing, steps under a millisecond, a base of 0, several
// files on a side), two real runs back to back, and bad arguments.
#include "db/DataSet.h"
#include "results/RunRecordJson.h"
#include "results/StepStatistics.h"
#include "support/EngineContext.h"
#include "support/TempFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <cmath>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// A record of the SQL Insert Test whose steps have these averages: one execute span each.
TRunRecord record(const std::map<QString, double>& steps)
{
    TRunRecord r;
    r.run.id = QStringLiteral("00000000-0000-0000-0000-000000000001");
    r.run.start = r.run.end = QDateTime::currentDateTimeUtc();
    r.run.programVersion = QStringLiteral("1.0.0.100");
    r.run.test = QStringLiteral("SQL Insert Test");
    r.engine.slot = QStringLiteral("DBISAM");
    r.engine.engine = QStringLiteral("SQLite");
    for (const auto& [step, ms] : steps)
        r.spans.push_back({step, TSpanKind::Execute, 1, ms, 10});
    r.steps = RunStatistics(r.spans);
    return r;
}

// A record of a clients run of ten counted seconds: its transactions spread evenly over them, and its p99
// latency p99Us (the slowest fiftieth and one more take that long, the others a quarter of it).
TRunRecord clientsRecord(int clients, int64_t transactions, uint64_t p99Us)
{
    TRunRecord r;
    r.run.id = QStringLiteral("00000000-0000-0000-0000-000000000002");
    r.run.start = r.run.end = QDateTime::currentDateTimeUtc();
    r.run.programVersion = QStringLiteral("1.0.0.100");
    r.run.test = QStringLiteral("Concurrent Clients Test");
    r.engine.slot = QStringLiteral("DBISAM");
    r.engine.engine = QStringLiteral("SQLite");
    r.spans.push_back({QStringLiteral("Clients %1").arg(clients), TSpanKind::Execute, 1, 10000, transactions});
    r.steps = RunStatistics(r.spans);
    TClientsRecord c;
    c.workload = QStringLiteral("read");
    c.durationSeconds = 10;
    c.seconds = 10;
    c.seed = 7;
    c.perSecond.assign(10, transactions / 10);
    for (int i = 0; i < clients; ++i)
        c.clients.push_back({c.seed + uint64_t(i), i == 0 ? transactions : 0, 0, {}, {}, {}, {}});
    const int64_t slow = transactions / 50 + 1;
    for (int64_t i = 0; i < transactions; ++i)
        c.latency.Record(i < slow ? p99Us : p99Us / 4);
    r.clients = std::move(c);
    return r;
}

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome program(const QStringList& args)
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tarnwick"), args);
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

Outcome compare(const QStringList& args) { return program(QStringList{"compare"} + args); }

// The lines of the output with their runs of blanks made single.
QStringList simpleLines(const QString& out)
{
    QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.simplified();
    return lines;
}

QString summary(int compared, int slower, int faster, int within, int tooShort, int missing = 0, int added = 0)
{
    return QStringLiteral("Steps compared: %1, slower: %2, faster: %3, within the threshold: %4, too short to count: "
                          "%5, missing in new: %6, new: %7.")
        .arg(compared)
        .arg(slower)
        .arg(faster)
        .arg(within)
        .arg(tooShort)
        .arg(missing)
        .arg(added);
}

class CompareCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "compare_command_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    QString write(const QString& name, const TRunRecord& r)
    {
        const QString file = folder.sub(name);
        QString error;
        EXPECT_TRUE(WriteRunRecord(file, r, error)) << error.toStdString();
        return file;
    }
    TempFolder folder;

private:
    std::unique_ptr<QCoreApplication> app_;
};

TEST_F(CompareCommand, ExitsOneWhenAStepIsSlowerOrMissing)
{
    const QString base = write(QStringLiteral("base.json"), record({{"Insert", 100}, {"Prepare", 10}}));
    struct Case {
        const char* name;
        std::map<QString, double> fresh;
        QStringList options;
        int exitCode;
        const char* insertLine; // the table's line of the Insert step, with its spaces made single
        QString summaryLine;    // the line that ends the output
    };
    const Case cases[] = {
        {"faster",
         {{"Insert", 80}, {"Prepare", 10}},
         {},
         0,
         "SQL Insert Test Insert 100.000 80.000 0.80 ok",
         summary(2, 0, 1, 1, 0)},
        {"equal",
         {{"Insert", 100}, {"Prepare", 10}},
         {},
         0,
         "SQL Insert Test Insert 100.000 100.000 1.00 ok",
         summary(2, 0, 0, 2, 0)},
        {"within the threshold",
         {{"Insert", 110}, {"Prepare", 10}},
         {},
         0,
         "SQL Insert Test Insert 100.000 110.000 1.10 ok",
         summary(2, 0, 0, 2, 0)},
        // Faster counts from under 1 / threshold: 91 is within 1.10 of 100, 90 is not.
        {"faster, but within the threshold",
         {{"Insert", 91}, {"Prepare", 10}},
         {},
         0,
         "SQL Insert Test Insert 100.000 91.000 0.91 ok",
         summary(2, 0, 0, 2, 0)},
        {"slower",
         {{"Insert", 111}, {"Prepare", 10}},
         {},
         1,
         "SQL Insert Test Insert 100.000 111.000 1.11 SLOWER (> 1.10)",
         summary(2, 1, 0, 1, 0)},
        {"slower, a threshold given",
         {{"Insert", 111}, {"Prepare", 10}},
         {"--threshold", "1.2"},
         0,
         "SQL Insert Test Insert 100.000 111.000 1.11 ok",
         summary(2, 0, 0, 2, 0)},
        {"a step missing",
         {{"Prepare", 10}},
         {},
         1,
         "SQL Insert Test Insert 100.000 - - MISSING in new",
         summary(1, 0, 0, 1, 0, 1, 0)},
        {"a new step",
         {{"Insert", 100}, {"Prepare", 10}, {"Warm-up", 3}},
         {},
         0,
         "SQL Insert Test Insert 100.000 100.000 1.00 ok",
         summary(2, 0, 0, 2, 0, 0, 1)},
        // A short step slower on both sides under --min-ms is noted and does not fail; one reaching it fails.
        {"slower, both sides under the shortest step that counts",
         {{"Insert", 140}, {"Prepare", 10}},
         {"--min-ms", "150"},
         0,
         "SQL Insert Test Insert 100.000 140.000 1.40 ok (too short to count)",
         summary(2, 0, 0, 0, 2)},
        {"slower, the new side reaching the shortest step that counts",
         {{"Insert", 150}, {"Prepare", 10}},
         {"--min-ms=150"},
         1,
         "SQL Insert Test Insert 100.000 150.000 1.50 SLOWER (> 1.10)",
         summary(2, 1, 0, 0, 1)},
        {"faster, both sides under the shortest step that counts",
         {{"Insert", 50}, {"Prepare", 10}},
         {"--min-ms", "150"},
         0,
         "SQL Insert Test Insert 100.000 50.000 0.50 ok (too short to count)",
         summary(2, 0, 0, 0, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString fresh = write(QStringLiteral("new.json"), record(c.fresh));
        const Outcome o = compare(QStringList{base, fresh} + c.options);
        EXPECT_EQ(o.exitCode, c.exitCode) << o.err.toStdString();
        const QStringList lines = simpleLines(o.out);
        ASSERT_EQ(lines.size(), c.fresh.count("Warm-up") ? 5 : 4) << o.out.toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("test step base ms new ms ratio verdict"));
        EXPECT_EQ(lines[1], QLatin1String(c.insertLine));
        EXPECT_EQ(lines.last(), c.summaryLine);
    }
}

TEST_F(CompareCommand, StepsUnderAMillisecondOnBothSidesAreTooShortToCountByDefault)
{
    struct Case {
        const char* name;
        double baseMs, newMs;
        QStringList options;
        int exitCode;
        const char* line; // the table's line of the step, with its spaces made single
        QString summaryLine;
    };
    const Case cases[] = {
        // Whole milliseconds recorded the step of a tenth of a millisecond as 0 in one run: never a failure.
        {"a base of 0",
         0,
         0.1,
         {},
         0,
         "SQL Insert Test Query 2 0.000 0.100 100.00 ok (too short to count)",
         summary(1, 0, 0, 0, 1)},
        {"six times slower, under a millisecond",
         0.137,
         0.822,
         {},
         0,
         "SQL Insert Test Query 2 0.137 0.822 6.00 ok (too short to count)",
         summary(1, 0, 0, 0, 1)},
        {"faster, under a millisecond",
         0.822,
         0.137,
         {},
         0,
         "SQL Insert Test Query 2 0.822 0.137 0.17 ok (too short to count)",
         summary(1, 0, 0, 0, 1)},
        {"the new side reaching a millisecond",
         0.5,
         1.0,
         {},
         1,
         "SQL Insert Test Query 2 0.500 1.000 2.00 SLOWER (> 1.10)",
         summary(1, 1, 0, 0, 0)},
        {"the base side reaching a millisecond",
         1.0,
         0.5,
         {},
         0,
         "SQL Insert Test Query 2 1.000 0.500 0.50 ok",
         summary(1, 0, 1, 0, 0)},
        // A base under a microsecond is taken as one: the ratio is a number, the least the step slowed by.
        {"a base of 0 and a new side that counts",
         0,
         2.5,
         {},
         1,
         "SQL Insert Test Query 2 0.000 2.500 2500.00 SLOWER (> 1.10)",
         summary(1, 1, 0, 0, 0)},
        {"every step counts with --min-ms 0",
         0.137,
         0.2,
         {"--min-ms", "0"},
         1,
         "SQL Insert Test Query 2 0.137 0.200 1.46 SLOWER (> 1.10)",
         summary(1, 1, 0, 0, 0)},
        {"both 0 with --min-ms 0",
         0,
         0,
         {"--min-ms", "0"},
         0,
         "SQL Insert Test Query 2 0.000 0.000 1.00 ok",
         summary(1, 0, 0, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString base = write(QStringLiteral("base.json"), record({{"Query 2", c.baseMs}}));
        const QString fresh = write(QStringLiteral("new.json"), record({{"Query 2", c.newMs}}));
        const Outcome o = compare(QStringList{base, fresh} + c.options);
        EXPECT_EQ(o.exitCode, c.exitCode) << o.err.toStdString();
        const QStringList lines = simpleLines(o.out);
        ASSERT_EQ(lines.size(), 3) << o.out.toStdString();
        EXPECT_EQ(lines[1], QLatin1String(c.line));
        EXPECT_EQ(lines[2], c.summaryLine);
        EXPECT_FALSE(o.out.contains(QLatin1String("inf")));
    }
}

// Two real runs of the same build, one after the other, as a CI job makes them: every span is recorded to
// the microsecond, and compare ends with its summary line and passes. The steps of milliseconds on a shared
// machine differ between two runs by up to a few times, and a commit that meets the other test programs'
// writes by twenty times and more, so the threshold is set where no step of a run of seconds can reach it:
// what is checked is that the steps under a millisecond, whose ratios can be anything, never fail.
TEST_F(CompareCommand, TwoRunsBackToBackPass)
{
    const QString database = folder.sub(QStringLiteral("db"));
    {
        const EngineContext sqlite = SqliteContext();
        std::unique_ptr<TEngineBackEnd> engine = sqlite.open(database);
        TDataSet* q = engine->MainDataSet();
        q->SetSQLText(sqlite.createATable());
        q->ExecSQL();
    }
    QStringList files;
    for (const char* name : {"A.json", "B.json"}) {
        files << folder.sub(QLatin1String(name));
        const Outcome run = program({"run", "--engine", "sqlite", "--database", database, "--test",
                                     "insert,update,traversal,delete", "--records", "300", "--json", files.last()});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        std::vector<TRunRecord> records;
        QString error;
        ASSERT_TRUE(ReadRunRecords(files.last(), records, error)) << error.toStdString();
        ASSERT_EQ(records.size(), 4u);
        for (const TRunRecord& r : records)
            for (const TSpan& s : r.spans) {
                EXPECT_GT(s.ms, 0) << r.run.test.toStdString() << ' ' << SpanKindName(s.kind).toStdString();
                EXPECT_LT(std::abs(s.ms * 1000 - std::round(s.ms * 1000)), 1e-6) << s.ms;
            }
    }
    const Outcome o = compare({files[0], files[1], "--threshold", "1000000"});
    EXPECT_EQ(o.exitCode, 0) << o.out.toStdString() << o.err.toStdString();
    const QStringList lines = simpleLines(o.out);
    // A header, Insert, Update, Traversal and Delete, then the summary.
    ASSERT_EQ(lines.size(), 6) << o.out.toStdString();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Steps compared: 4, slower: 0, faster: (\\d+), within the threshold: "
                                          "(\\d+), too short to count: (\\d+), missing in new: 0, new: 0\\.$"))
            .match(lines.last());
    ASSERT_TRUE(m.hasMatch()) << lines.last().toStdString();
    EXPECT_EQ(m.captured(1).toInt() + m.captured(2).toInt() + m.captured(3).toInt(), 4);
}

// A clients run is compared by its throughput (higher is better) and its p99 (lower is better), each in a
// line of the same table, counted in the same summary line.
TEST_F(CompareCommand, ClientsRunsCompareTheirThroughputAndP99)
{
    // 100 transactions per second, p99 2 ms.
    const QString base = write(QStringLiteral("base.json"), clientsRecord(4, 1000, 2000));
    const struct {
        const char* name;
        TRunRecord fresh;
        int exitCode;
        QStringList lines; // the table's lines after its header, with their spaces made single
        QString summaryLine;
    } cases[] = {
        {"the same",
         clientsRecord(4, 1000, 2000),
         0,
         {"Concurrent Clients Test Clients 4 read: transactions/s 100.000 100.000 1.00 ok",
          "Concurrent Clients Test Clients 4 read: p99 ms 2.000 2.000 1.00 ok"},
         summary(2, 0, 0, 2, 0)},
        // Slower counts from under base / threshold: 92 is within 1.10 of 100, 80 is not.
        {"less throughput, within the threshold",
         clientsRecord(4, 920, 2000),
         0,
         {"Concurrent Clients Test Clients 4 read: transactions/s 100.000 92.000 0.92 ok",
          "Concurrent Clients Test Clients 4 read: p99 ms 2.000 2.000 1.00 ok"},
         summary(2, 0, 0, 2, 0)},
        {"less throughput",
         clientsRecord(4, 800, 2000),
         1,
         {"Concurrent Clients Test Clients 4 read: transactions/s 100.000 80.000 0.80 SLOWER (< 1/1.10)",
          "Concurrent Clients Test Clients 4 read: p99 ms 2.000 2.000 1.00 ok"},
         summary(2, 1, 0, 1, 0)},
        {"more throughput and a lower p99",
         clientsRecord(4, 1200, 1000),
         0,
         {"Concurrent Clients Test Clients 4 read: transactions/s 100.000 120.000 1.20 ok",
          "Concurrent Clients Test Clients 4 read: p99 ms 2.000 1.000 0.50 ok"},
         summary(2, 0, 2, 0, 0)},
        {"a higher p99",
         clientsRecord(4, 1000, 3000),
         1,
         {"Concurrent Clients Test Clients 4 read: transactions/s 100.000 100.000 1.00 ok",
          "Concurrent Clients Test Clients 4 read: p99 ms 2.000 3.000 1.50 SLOWER (> 1.10)"},
         summary(2, 1, 0, 1, 0)},
        {"another count of clients",
         clientsRecord(8, 1000, 2000),
         1,
         {"Concurrent Clients Test Clients 4 read: transactions/s 100.000 - - MISSING in new",
          "Concurrent Clients Test Clients 4 read: p99 ms 2.000 - - MISSING in new",
          "Concurrent Clients Test Clients 8 read: transactions/s - 100.000 - new step",
          "Concurrent Clients Test Clients 8 read: p99 ms - 2.000 - new step"},
         summary(0, 0, 0, 0, 0, 2, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString fresh = write(QStringLiteral("new.json"), c.fresh);
        const Outcome o = compare({base, fresh});
        EXPECT_EQ(o.exitCode, c.exitCode) << o.err.toStdString();
        const QStringList lines = simpleLines(o.out);
        EXPECT_EQ(lines.mid(1, lines.size() - 2), c.lines) << o.out.toStdString();
        EXPECT_EQ(lines.last(), c.summaryLine);
    }

    // A p99 under a millisecond is taken over every transaction, not timed once: it still counts.
    const Outcome o = compare({write(QStringLiteral("short-base.json"), clientsRecord(4, 1000, 200)),
                               write(QStringLiteral("short-new.json"), clientsRecord(4, 1000, 400))});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_TRUE(o.out.simplified().contains(QStringLiteral("p99 ms 0.200 0.400 2.00 SLOWER (> 1.10)")))
        << o.out.toStdString();
}

TEST_F(CompareCommand, CombinesSeveralFilesOfASideByTheirMedian)
{
    // Base: 90, 100 and 400 (a disturbed run) give 100; new: 105 and 125 give 115.
    const QStringList base = {write("b1.json", record({{"Insert", 90}})), write("b2.json", record({{"Insert", 100}})),
                              write("b3.json", record({{"Insert", 400}}))};
    const QStringList fresh = {write("n1.json", record({{"Insert", 105}})),
                               write("n2.json", record({{"Insert", 125}}))};
    Outcome o = compare(QStringList{"--base"} + base + QStringList{"--new"} + fresh + QStringList{"--threshold=1.2"});
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    EXPECT_TRUE(o.out.simplified().contains(QStringLiteral("Insert 100.000 115.000 1.15 ok"))) << o.out.toStdString();
    o = compare(QStringList{"--base"} + base + QStringList{"--new"} + fresh);
    EXPECT_EQ(o.exitCode, 1);
}

TEST_F(CompareCommand, BadArgumentsAndFilesExitTwoWithAMessage)
{
    const QString good = write(QStringLiteral("good.json"), record({{"Insert", 100}}));
    const QString damaged = folder.sub(QStringLiteral("damaged.json"));
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"format\": \"tarnwick-run\", \"run\": {");
    }
    const QString foreign = folder.sub(QStringLiteral("foreign.json"));
    {
        QFile f(foreign);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"name\": \"something else\"}");
    }
    struct Case {
        QStringList args;
        const char* message;
    };
    const Case cases[] = {
        {{good}, "give one base and one new file"},
        {{}, "a base and a new file are needed"},
        {{good, good, good}, "give one base and one new file"},
        {{good, folder.sub("missing.json")}, "missing.json"},
        {{good, damaged}, "not valid JSON"},
        {{good, foreign}, "foreign.json"},
        {{good, good, "--threshold", "fast"}, "the threshold must be a number above 0, not 'fast'"},
        {{good, good, "--threshold", "0"}, "the threshold must be a number above 0"},
        {{good, good, "--verbose"}, "unknown option '--verbose'"},
        {{good, good, "--min-ms", "-1"}, "--min-ms must be a number of 0 or more, not '-1'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Outcome o = compare(c.args);
        EXPECT_EQ(o.exitCode, 2);
        const QString first = o.err.section(u'\n', 0, 0);
        EXPECT_TRUE(first.startsWith(QLatin1String("tarnwick compare: "))) << o.err.toStdString();
        EXPECT_TRUE(first.contains(QLatin1String(c.message))) << o.err.toStdString();
        EXPECT_TRUE(o.err.contains(QLatin1String("Usage:"))
                    || o.err.contains(QLatin1String("tarnwick compare BASE.json")));
        EXPECT_TRUE(o.out.isEmpty());
    }
    // An unknown command: exit 2 and the usage; --help: the usage and 0.
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tarnwick"), {"frobnicate"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).startsWith("tarnwick: unknown command 'frobnicate'"));
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tarnwick"), {"--help"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains("tarnwick compare BASE.json NEW.json"));
}

} // namespace
