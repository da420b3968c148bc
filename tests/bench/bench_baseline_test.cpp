// The benchmark's figures and its raw sides: the statistics of a line, and a raw side that meets a column
// type it does not decode fails instead of skipping it.
#include "CallgrindOutput.h"
#include "ClientsWitness.h"
#include "InstructionCount.h"
#include "RawEngine.h"
#include "Stats.h"
#include "support/EngineContext.h"
#include "support/TempFolder.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>

QString PostgresTestFolder();

TEST(BenchStats, MedianSpreadPercentileAndLine)
{
    struct Case {
        std::vector<uint32_t> layer, raw;
        uint32_t layerMedian, rawMedian;
        double lo, hi;
        const char* line;
    };
    const Case cases[] = {
        {{}, {}, 0, 0, 0, 0, "e w layer_ms=0 raw_ms=0 ratio=0.00 median_ratio=0.00 spread=0.00..0.00 suspect"},
        {{100},
         {100},
         100,
         100,
         1.0,
         1.0,
         "e w layer_ms=100 raw_ms=100 ratio=1.00 median_ratio=1.00 spread=1.00..1.00"},
        // Odd count: the middle one, whatever the order; the line's times are the best runs; the spread is over
        // pairs, not over the medians or the best runs.
        {{300, 100, 200},
         {100, 200, 100},
         200,
         100,
         0.5,
         3.0,
         "e w layer_ms=100 raw_ms=100 ratio=1.00 median_ratio=2.00 spread=0.50..3.00"},
        // Even count: the mean of the two middle ones, rounded down.
        {{4, 1, 3, 2},
         {2, 2, 2, 2},
         2,
         2,
         0.5,
         2.0,
         "e w layer_ms=1 raw_ms=2 ratio=0.50 median_ratio=1.00 spread=0.50..2.00 suspect"},
        // The best runs of the two sides need not be of one pair: a slow swing of the machine in the
        // raw side's second run and in the layer's first.
        {{150, 110},
         {100, 160},
         130,
         130,
         0.6875,
         1.5,
         "e w layer_ms=110 raw_ms=100 ratio=1.10 median_ratio=1.00 spread=0.69..1.50"},
        // A raw time of 0 counts as 1 ms.
        {{5}, {0}, 5, 0, 5.0, 5.0, "e w layer_ms=5 raw_ms=0 ratio=5.00 median_ratio=5.00 spread=5.00..5.00"},
        // Under 0.90 as printed is suspect; 0.90 is not.
        {{89},
         {100},
         89,
         100,
         0.89,
         0.89,
         "e w layer_ms=89 raw_ms=100 ratio=0.89 median_ratio=0.89 spread=0.89..0.89 suspect"},
        {{90}, {100}, 90, 100, 0.90, 0.90, "e w layer_ms=90 raw_ms=100 ratio=0.90 median_ratio=0.90 spread=0.90..0.90"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Median(c.layer), c.layerMedian);
        EXPECT_EQ(Median(c.raw), c.rawMedian);
        const Spread s = PairSpread(c.layer, c.raw);
        EXPECT_DOUBLE_EQ(s.lo, c.lo);
        EXPECT_DOUBLE_EQ(s.hi, c.hi);
        EXPECT_EQ(BenchLine("e", "w", c.layer, c.raw), c.line);
    }
    EXPECT_EQ(BenchLine("e", "createdata", {100}, {100}, " cli_ms=120"),
              "e createdata layer_ms=100 raw_ms=100 ratio=1.00 median_ratio=1.00 spread=1.00..1.00 cli_ms=120");

    std::vector<double> samples;
    for (int i = 1; i <= 200; ++i)
        samples.push_back(double(201 - i));
    EXPECT_EQ(Percentile(samples, 99), 198.0);
    EXPECT_EQ(Percentile(samples, 100), 200.0);
    EXPECT_EQ(Percentile({7.0}, 99), 7.0);
    EXPECT_EQ(Percentile({}, 99), 0.0);
}

// A dump callgrind wrote at a client request (tests/bench/callgrind_span.out, from a small program that
// counted one span): its name and its instructions; what is not a span's dump has no name or no figures.
TEST(BenchInstructions, ReadCallgrindOutput)
{
    QFile file(QStringLiteral(BENCH_FIXTURES "/callgrind_span.out"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto span = ParseCallgrindOutput(file.readAll().toStdString());
    ASSERT_TRUE(span);
    EXPECT_EQ(span->requestText(), "tarnwick sqlite insert layer 1");
    EXPECT_EQ(span->events, std::vector<std::string>{"Ir"});
    EXPECT_EQ(span->count("Ir"), 600021u);
    EXPECT_EQ(span->count("Dr"), 0u);

    // The dump at the program's end, its summary wrapped below zero as callgrind writes it: the totals count,
    // and it names no span.
    const auto end = ParseCallgrindOutput("# callgrind format\nversion: 1\ncreator: callgrind-3.19.0\npart: 3\n"
                                          "desc: Trigger: Program termination\npositions: line\nevents: Ir\n"
                                          "summary: 18446744073708351595\n\nfn=(1) main'2\n5 11\n\ntotals: 11\n");
    ASSERT_TRUE(end);
    EXPECT_EQ(end->count("Ir"), 11u);
    EXPECT_EQ(end->requestText(), "");

    // Several events (a cache simulation); a file without totals falls back on its summary; CRLF line ends.
    const auto cache = ParseCallgrindOutput("# callgrind format\r\nversion: 1\r\ndesc: Trigger: Client Request: "
                                            "firebird runsql raw 2\r\nevents: Ir Dr Dw\r\nsummary: 900 300 "
                                            "200\r\n");
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->requestText(), "firebird runsql raw 2");
    EXPECT_EQ(cache->count("Ir"), 900u);
    EXPECT_EQ(cache->count("Dw"), 200u);

    EXPECT_FALSE(ParseCallgrindOutput(""));
    EXPECT_FALSE(ParseCallgrindOutput("events: Ir\ntotals: 5\n"));                     // not callgrind's format
    EXPECT_FALSE(ParseCallgrindOutput("# callgrind format\nevents: Ir\ntotals: x\n")); // no figure
}

TEST(BenchInstructions, LineAndRows)
{
    EXPECT_EQ(InstructionLine("sqlite", "insert", 1500000, 1000000, 2000),
              "sqlite insert layer_instr=1500000 raw_instr=1000000 instr_ratio=1.500 per_row_extra=250");
    // The layer under the raw side: a negative extra, and suspect under 0.900 as printed.
    EXPECT_EQ(InstructionLine("e", "w", 899, 1000, 10),
              "e w layer_instr=899 raw_instr=1000 instr_ratio=0.899 per_row_extra=-10 suspect");
    EXPECT_EQ(InstructionLine("e", "w", 8996, 10000, 1),
              "e w layer_instr=8996 raw_instr=10000 instr_ratio=0.900 per_row_extra=-1004");
    EXPECT_EQ(InstructionLine("e", "w", 5, 0, 0), "e w layer_instr=5 raw_instr=0 instr_ratio=5.000 per_row_extra=5");
    EXPECT_EQ(CountedRows(QStringLiteral("insert"), 2000), 2000);
    EXPECT_EQ(CountedRows(QStringLiteral("job-exttraversal"), 2000), 20000);
    EXPECT_EQ(CountedRows(QStringLiteral("querytest"), 2000), 250);
}

namespace {

// Runs check on each engine, between the engine's set-up and tear-down, with the folder its raw side works in
// (PostgreSQL's shared test server, or a fresh folder).
void ForEachRawFolder(const std::function<void(const EngineContext&, const QString&)>& check)
{
    for (const EngineContext& engine : AllEngines()) {
        SCOPED_TRACE(engine.id);
        if (engine.setUp)
            engine.setUp();
        TempFolder dir;
        check(engine, engine.id == "postgres" ? PostgresTestFolder() : dir.path() + QStringLiteral("/db"));
        if (engine.tearDown)
            engine.tearDown();
    }
}

// Drops the tables that are there; one that is not is no error.
void DropIfThere(RawEngine& raw, std::initializer_list<const char*> tables)
{
    for (const char* table : tables) {
        try {
            raw.exec(std::string("DROP TABLE ") + table);
        } catch (const std::exception&) { // no such table yet
        }
    }
}

} // namespace

// Each engine: the test table reads back whole, every row with its own time stamp; a column of a type the
// raw side does not decode stops the read with a message naming the column.
TEST(BenchRawSides, ReadTheTestTableAndFailOnAnUnknownColumnType)
{
    ForEachRawFolder([](const EngineContext& engine, const QString& folder) {
        {
            auto raw = OpenRawEngine(engine.id, folder);
            ASSERT_TRUE(raw);
            DropIfThere(*raw, {"ATable", "Odd"});
            raw->exec(engine.createATable().toStdString());
            raw->insert(5, Stamps::EachRow);
            EXPECT_EQ(raw->traverse(2, true), 5);
            EXPECT_EQ(raw->query("select TLastUpdate from ATable group by TLastUpdate", {}, 1, false), 5);

            const bool sqlite = engine.id == "sqlite";
            raw->exec(sqlite ? "CREATE TABLE Odd (Flag BLOB)" : "CREATE TABLE Odd (Flag BOOLEAN)");
            raw->exec(sqlite ? "INSERT INTO Odd VALUES (x'01')" : "INSERT INTO Odd VALUES (TRUE)");
            try {
                raw->query("select Flag from Odd", {}, 1, false);
                ADD_FAILURE() << "an unknown column type was read";
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find("does not read"), std::string::npos) << e.what();
                EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QLatin1String("flag"), 0, Qt::CaseInsensitive), -1)
                    << e.what();
            }
            raw->exec("DROP TABLE Odd");
        }
    });
}

// Each engine: an insert and an update whose rows the table refuses raise, and leave nothing of theirs open
// behind them. A statement or transaction left behind would keep its lock on ATable (SQLite's connection
// would not close, Firebird's attachment could not detach), so that the next connection could not drop it.
TEST(BenchRawSides, ARefusedWriteLeavesNothingOpen)
{
    ForEachRawFolder([](const EngineContext& engine, const QString& folder) {
        {
            auto raw = OpenRawEngine(engine.id, folder);
            ASSERT_TRUE(raw);
            DropIfThere(*raw, {"ATable"});
            // Every value the raw sides write to SField1 holds "Field1 ".
            QString create = QStringLiteral("CREATE TABLE ATable (ID ") + engine.keyColumn
                             + QStringLiteral(", SField1 ") + engine.textType
                             + QStringLiteral(" CHECK (SField1 NOT LIKE '%Field1 %')");
            for (int i = 2; i <= 8; ++i)
                create += QStringLiteral(", SField%1 ").arg(i) + engine.textType;
            create += QStringLiteral(", TLastUpdate ") + engine.dateTimeType + u')';
            raw->exec(create.toStdString());
            EXPECT_THROW(raw->insert(5, Stamps::Now), std::runtime_error);
            raw->exec("INSERT INTO ATable (SField1) VALUES ('kept')");
            EXPECT_THROW(raw->update(), std::runtime_error);
        }
        {
            auto raw = OpenRawEngine(engine.id, folder);
            ASSERT_TRUE(raw);
            if (engine.id == "firebird") { // an attachment left behind would hold its lock: the drop would wait
                ASSERT_EQ(raw->query("select MON$ATTACHMENT_ID from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0 "
                                     "and MON$ATTACHMENT_ID <> CURRENT_CONNECTION",
                                     {}, 1, false),
                          0);
            }
            EXPECT_NO_THROW(raw->exec("DROP TABLE ATable"));
        }
    });
}

// Each engine: both sides of the clients lines, their read-write transactions counted as the rows they
// inserted into ATable (without a warm-up every transaction counts), and their reads counted with a median
// no higher than their 99th percentile.
TEST(BenchClients, EachSidesReadWriteTransactionsAreTheRowsItInserted)
{
    ClientsBenchOptions options;
    options.seconds = 1;
    options.warmup = 0;
    for (const EngineContext& engine : AllEngines()) {
        SCOPED_TRACE(engine.id);
        if (engine.setUp)
            engine.setUp();
        TempFolder dir;
        const QString folder = PrepareClientsTables(engine, dir.path() + QStringLiteral("/db"));
        std::unique_ptr<TEngineBackEnd> counter = engine.engine->Create();
        counter->Connect(folder);
        for (const bool layer : {true, false}) {
            SCOPED_TRACE(layer ? "layer" : "raw");
            const int before = counter->TableRecordCount(QStringLiteral("ATable"));
            const ClientsSide written = layer ? RunLayerClients(engine, folder, true, 2, options)
                                              : RunRawClients(engine, folder, true, 2, options);
            EXPECT_GT(written.transactions, 0);
            EXPECT_EQ(counter->TableRecordCount(QStringLiteral("ATable")) - before, written.transactions);
            const ClientsSide read = layer ? RunLayerClients(engine, folder, false, 2, options)
                                           : RunRawClients(engine, folder, false, 2, options);
            EXPECT_GT(read.transactions, 0);
            EXPECT_GT(read.perSecond, 0);
            EXPECT_LE(read.p50Us, read.p99Us);
        }
        counter.reset();
        if (engine.tearDown)
            engine.tearDown();
    }
}
