// A run's record: the statistics of its steps, the record written through a real back-end's settings and
// read back (JSON and CSV), spans shorter than a millisecond kept to the microsecond, the Log folder's list
// of stored runs, and a folder that cannot be written.
#include "engines/EngineBackEnd.h"
#include "engines/EngineOperations.h"
#include "jobs/Job.h"
#include "jobs/JobHost.h"
#include "jobs/QueryJobs.h"
#include "jobs/StatementState.h"
#include "jobs/Statements.h"
#include "results/Csv.h"
#include "results/RunRecordJson.h"
#include "results/RunRecorder.h"
#include "results/SpanCsv.h"
#include "results/StepStatistics.h"
#include "results/StoredRuns.h"
#include "rtl/Exceptions.h"
#include "rtl/Format.h"
#include "rtl/Timer.h"
#include "rtl/VersionInfo.h"
#include "support/EngineEnvironment.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QThread>
#include <cmath>
#include <map>

namespace {

std::vector<TSpan> spansOf(const QString& step, const std::vector<double>& ms, double prepareMs = -1)
{
    std::vector<TSpan> spans;
    if (prepareMs >= 0)
        spans.push_back({step, TSpanKind::Prepare, 0, prepareMs, 0});
    int index = 0;
    for (double v : ms)
        spans.push_back({step, TSpanKind::Open, ++index, v, 5});
    return spans;
}

TEST(StepStatistics, TableOfCases)
{
    struct Case {
        const char* name;
        std::vector<TSpan> spans;
        TStepStats expected; // step, count, total, average, median, p95, p99, min, max, stddev
    };
    const std::vector<Case> cases = {
        {"one span", spansOf(QStringLiteral("s"), {7}), {QString(), 1, 7, 7, 7, 7, 7, 7, 7, 0}},
        {"odd count",
         spansOf(QStringLiteral("s"), {5, 1, 4, 2, 3}),
         {QString(), 5, 15, 3, 3, 4.8, 4.96, 1, 5, 1.5811388300841898}},
        {"even count",
         spansOf(QStringLiteral("s"), {4, 1, 3, 2}),
         {QString(), 4, 10, 2.5, 2.5, 3.85, 3.97, 1, 4, 1.2909944487358056}},
        {"equal values", spansOf(QStringLiteral("s"), {5, 5, 5}), {QString(), 3, 15, 5, 5, 5, 5, 5, 5, 0}},
        // A query prepared in 20 ms and opened ten times in 10 ms: the tests print an average of 12 ms.
        {"preparation spread over the openings",
         spansOf(QStringLiteral("s"), std::vector<double>(10, 10), 20),
         {QString(), 10, 120, 12, 10, 10, 10, 10, 10, 0}},
        {"only a preparation", spansOf(QStringLiteral("s"), {}, 8), {QString(), 1, 8, 8, 8, 8, 8, 8, 8, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const TSpan*> spans;
        for (const TSpan& s : c.spans)
            spans.push_back(&s);
        const TStepStats s = StepStatistics(QStringLiteral("s"), spans);
        const TStepStats& e = c.expected;
        EXPECT_EQ(s.count, e.count);
        EXPECT_DOUBLE_EQ(s.totalMs, e.totalMs);
        EXPECT_DOUBLE_EQ(s.averageMs, e.averageMs);
        EXPECT_DOUBLE_EQ(s.medianMs, e.medianMs);
        EXPECT_DOUBLE_EQ(s.p95Ms, e.p95Ms);
        EXPECT_DOUBLE_EQ(s.p99Ms, e.p99Ms);
        EXPECT_DOUBLE_EQ(s.minMs, e.minMs);
        EXPECT_DOUBLE_EQ(s.maxMs, e.maxMs);
        EXPECT_NEAR(s.stddevMs, e.stddevMs, 1e-12);
    }

    // Steps keep the order they first appear in, also when their spans are interleaved.
    std::vector<TSpan> mixed = spansOf(QStringLiteral("b"), {1, 3});
    mixed.push_back({QStringLiteral("a"), TSpanKind::Pass, 1, 10, 0});
    mixed.push_back({QStringLiteral("b"), TSpanKind::Open, 3, 5, 0});
    const std::vector<TStepStats> steps = RunStatistics(mixed);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].step, QStringLiteral("b"));
    EXPECT_EQ(steps[0].count, 3);
    EXPECT_DOUBLE_EQ(steps[0].medianMs, 3);
    EXPECT_EQ(steps[1].step, QStringLiteral("a"));
}

class RunRecordOnEngine : public ::testing::TestWithParam<EngineContext> {
protected:
    void TearDown() override { engine.reset(); }
    TempFolder folder;
    std::unique_ptr<TEngineBackEnd> engine;
};

TEST_P(RunRecordOnEngine, IsWrittenWithTheEnginesSettingsAndReadBack)
{
    const QString dbFolder = folder.sub(QStringLiteral("db"));
    engine = GetParam().open(dbFolder);
    const TEngineSettings settings = engine->EngineSettings();
    EXPECT_EQ(settings.slot, GetParam().backEndName);
    EXPECT_FALSE(settings.version.isEmpty());
    EXPECT_FALSE(settings.folder.isEmpty()); // the PostgreSQL context serves a folder of its own
    struct Expected {
        const char* engine;
        QString connection;
        std::vector<const char*> settings;
    };
    const std::map<std::string, Expected> expected = {
        {"sqlite",
         {"SQLite", EmbeddedConnection(), {"journal_mode", "synchronous", "busy_timeout", "page_size", "cache_size"}}},
        {"firebird", {"Firebird", EmbeddedConnection(), {"page_size", "forced_writes", "cache_buffers"}}},
        {"postgres",
         {"PostgreSQL",
          LocalServerConnection(),
          {"server_version", "fsync", "synchronous_commit", "shared_buffers", "wal_level", "encryption"}}},
    };
    const Expected& e = expected.at(GetParam().id);
    EXPECT_EQ(settings.engine, QLatin1String(e.engine));
    EXPECT_EQ(settings.connection, e.connection);
    EXPECT_TRUE(settings.host.isEmpty()); // only a remote server's host is told
    ASSERT_EQ(settings.settings.size(), e.settings.size());
    for (size_t i = 0; i < e.settings.size(); ++i) {
        EXPECT_EQ(settings.settings[i].first, QLatin1String(e.settings[i]));
        EXPECT_FALSE(settings.settings[i].second.isEmpty()) << e.settings[i];
    }

    // Two queries of a Query Performance Test: a preparation and three openings each.
    int reports = 0;
    TRunRecorder recorder([&](const QString&) { ++reports; });
    recorder.BeginRun(QStringLiteral("Query Performance Test"), {{QStringLiteral("queries"), QStringLiteral("1-2")}});
    recorder.SetEngine(settings);
    for (int q = 1; q <= 2; ++q) {
        const QString step = QStringLiteral("Query %1").arg(q);
        recorder.AddSpan(step, TSpanKind::Prepare, 0, uint32_t(q));
        for (int r = 1; r <= 3; ++r)
            recorder.AddSpan(step, TSpanKind::Open, r, uint32_t(10 * q + r), 100 * q);
    }
    recorder.SetParameter(QStringLiteral("ranges"), QJsonArray{1, 101});
    const QString logFolder = folder.sub(QStringLiteral("Log"));
    const QString json = recorder.EndRun(logFolder);
    ASSERT_FALSE(json.isEmpty());
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(QFileInfo(json).fileName().contains(QStringLiteral("_%1_Query-Performance-Test.json").arg(e.engine)))
        << json.toStdString();

    TRunRecord r;
    QString error;
    ASSERT_TRUE(ReadRunRecord(json, r, error)) << error.toStdString();
    const TRunRecord& w = recorder.LastRecord();
    EXPECT_EQ(r.run.id, w.run.id);
    EXPECT_EQ(r.run.test, QStringLiteral("Query Performance Test"));
    EXPECT_EQ(r.run.start, w.run.start);
    EXPECT_LE(r.run.start, r.run.end);
    EXPECT_EQ(r.run.start.timeSpec(), Qt::UTC);
    // The version of the program's own version record, the one About and the version option read.
    EXPECT_EQ(r.run.programVersion, ProgramVersion());
    EXPECT_EQ(r.run.programVersion, QStringLiteral(TARNWICK_VERSION));
    EXPECT_EQ(r.run.parameters.value(QStringLiteral("queries")).toString(), QStringLiteral("1-2"));
    EXPECT_EQ(r.run.parameters.value(QStringLiteral("ranges")).toArray(), (QJsonArray{1, 101}));
    EXPECT_EQ(r.engine.engine, settings.engine);
    EXPECT_EQ(r.engine.version, settings.version);
    EXPECT_EQ(r.engine.connection, settings.connection);
    for (const auto& s : settings.settings)
        EXPECT_EQ(r.engine.Setting(s.first), s.second) << s.first.toStdString();
    EXPECT_GT(r.machine.cpuCores, 0);
    EXPECT_GT(r.machine.memoryBytes, 0);
    EXPECT_FALSE(r.machine.kernel.isEmpty());
    EXPECT_FALSE(r.machine.fileSystem.isEmpty());

    ASSERT_EQ(r.spans.size(), 8u);
    EXPECT_EQ(r.spans[4].step, QStringLiteral("Query 2"));
    EXPECT_EQ(r.spans[4].kind, TSpanKind::Prepare);
    EXPECT_DOUBLE_EQ(r.spans[7].ms, 23);
    EXPECT_EQ(r.spans[7].index, 3);
    EXPECT_EQ(r.spans[7].records, 200);
    ASSERT_EQ(r.steps.size(), 2u);
    EXPECT_EQ(r.steps[1].step, QStringLiteral("Query 2"));
    EXPECT_EQ(r.steps[1].count, 3);
    EXPECT_DOUBLE_EQ(r.steps[1].totalMs, 2 + 21 + 22 + 23);
    EXPECT_DOUBLE_EQ(r.steps[1].averageMs, (2 + 21 + 22 + 23) / 3.0);
    EXPECT_DOUBLE_EQ(r.steps[1].medianMs, 22);
    EXPECT_DOUBLE_EQ(r.TotalMs(), 1 + 11 + 12 + 13 + 2 + 21 + 22 + 23);

    QFile csv(RunCsvFileName(json));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const std::vector<QStringList> rows = ParseCsv(QString::fromUtf8(csv.readAll()));
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[0], SpanCsvColumns());
    EXPECT_EQ(rows[8], (QStringList{w.run.id, QLatin1String(e.engine), QStringLiteral("Query Performance Test"),
                                    QStringLiteral("Query 2"), QStringLiteral("open"), QStringLiteral("3"),
                                    QStringLiteral("23"), QStringLiteral("200")}));
    EXPECT_EQ(rows[5][4], QStringLiteral("prepare"));
}

INSTANTIATE_FOR_ALL_ENGINES(RunRecordOnEngine);

TEST(RunRecorder, ReportsAFolderThatCannotBeWrittenOnceAndGoesOn)
{
    TempFolder folder;
    // A file where the Log folder should be: nothing can be made below it, whoever runs the test.
    const QString blocked = folder.sub(QStringLiteral("Log"));
    QFile f(blocked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QStringList reports;
    TRunRecorder recorder([&](const QString& message) { reports << message; });
    // The end of a run's own work is told once per run, before its record is built, written or not.
    QStringList order;
    recorder.SetEndingReport([&] { order << QStringLiteral("ending"); });
    recorder.SetEndedReport([&](const TRunRecord&) { order << QStringLiteral("ended"); });
    for (int run = 0; run < 2; ++run) {
        recorder.BeginRun(QStringLiteral("SQL Insert Test"));
        recorder.AddSpan(QStringLiteral("Insert"), TSpanKind::Batch, 1, 5, 250);
        EXPECT_NO_THROW(EXPECT_EQ(recorder.EndRun(blocked + QStringLiteral("/sub")), QString()));
        EXPECT_EQ(recorder.LastRecord().spans.size(), 1u); // the record itself is kept
    }
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(QStringLiteral("cannot be written"))) << reports[0].toStdString();

    // Spans outside a run are dropped; a run ended twice writes once.
    recorder.AddSpan(QStringLiteral("Insert"), TSpanKind::Batch, 2, 5, 250);
    EXPECT_EQ(recorder.EndRun(folder.path()), QString());
    EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("*.json")}).isEmpty());
    EXPECT_EQ(order, QStringList({"ending", "ended", "ending", "ended"}));
}

// A host that keeps nothing but the log lines and errors: enough to run a job's body on the test's own thread.
class LogOnlyHost : public TJobHost {
public:
    QStringList logLines, errors;
    void AddLogLine(const QString& line) override { logLines << line; }
    bool LogHasText() override { return !logLines.isEmpty(); }
    void ReportError(const Exception& e) override { errors << e.Message; }
};

// A figure of the record in ms with at most three decimals: a whole number of microseconds.
bool wholeMicroseconds(double ms) { return std::abs(ms * 1000 - std::round(ms * 1000)) < 1e-6; }

TEST(RunRecorder, KeepsSpansShorterThanAMillisecondToTheMicrosecond)
{
    TempFolder folder;

    // Two readings of the microsecond clock a few microseconds apart: the millisecond tick count gives such
    // a span as 0 nearly always, the record gives its microseconds.
    TRunRecorder recorder;
    recorder.BeginRun(QStringLiteral("Run SQL"));
    const std::chrono::microseconds start = MicroCount();
    std::chrono::microseconds length{0};
    while (length < std::chrono::microseconds(5))
        length = MicroCount() - start;
    recorder.AddSpan(QStringLiteral("Run SQL"), TSpanKind::Open, 1, length, 1);
    recorder.AddSpan(QStringLiteral("Run SQL"), TSpanKind::Open, 2, std::chrono::microseconds(137), 1);
    const QString json = recorder.EndRun(folder.path());
    ASSERT_FALSE(json.isEmpty());
    TRunRecord r;
    QString error;
    ASSERT_TRUE(ReadRunRecord(json, r, error)) << error.toStdString();
    ASSERT_EQ(r.spans.size(), 2u);
    EXPECT_DOUBLE_EQ(r.spans[0].ms, double(length.count()) / 1000);
    EXPECT_GT(r.spans[0].ms, 0);
    EXPECT_DOUBLE_EQ(r.spans[1].ms, 0.137);
    // The steps are the statistics of the same spans, to the microsecond.
    ASSERT_EQ(r.steps.size(), 1u);
    EXPECT_DOUBLE_EQ(r.steps[0].totalMs, (double(length.count()) + 137) / 1000);
    QFile csv(RunCsvFileName(json));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const std::vector<QStringList> rows = ParseCsv(QString::fromUtf8(csv.readAll()));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2][6], QStringLiteral("0.137"));

    // A real Run SQL of a tiny SELECT on SQLite: its preparation and its opening take microseconds, and
    // each is recorded as the microseconds it took, while the log line says what the millisecond clock said.
    const QString logFolder = folder.sub(QStringLiteral("Log"));
    std::unique_ptr<TEngineBackEnd> engine = SqliteContext().open(folder.sub(QStringLiteral("db")));
    TEngineOperations ops;
    ops.CurrentEngine = engine.get();
    TStatementState state;
    LogOnlyHost host;
    TStatements statements{state, ops, host};
    statements.Load(QStringLiteral("select 1"));
    TJobParams params;
    params.Recorder = &recorder;
    params.LogFolder = logFolder;
    TJob job(host, statements, params);
    RunSQLJob(job);
    ASSERT_TRUE(host.errors.isEmpty()) << host.errors.join(u'\n').toStdString();
    ASSERT_EQ(host.logLines.size(), 2);
    const QString seconds = FormatFloat(QStringLiteral("#,#0.000"), (state.PrepareTime + state.ExecTime) / 1000.0);
    EXPECT_TRUE(
        host.logLines[1].endsWith(QStringLiteral(": DBISAMQuery.Open returned 1 records in %1 sec.").arg(seconds)))
        << host.logLines[1].toStdString();
    const std::vector<TStoredRun> runs = ListStoredRuns(logFolder);
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_TRUE(runs[0].readable) << runs[0].error.toStdString();
    const TRunRecord& sql = runs[0].record;
    ASSERT_EQ(sql.spans.size(), 2u);
    for (const TSpan& span : sql.spans) {
        SCOPED_TRACE(SpanKindName(span.kind).toStdString());
        EXPECT_GT(span.ms, 0);
        EXPECT_TRUE(wholeMicroseconds(span.ms)) << span.ms;
    }
    EXPECT_DOUBLE_EQ(sql.spans[0].ms, double(state.PrepareMicros.count()) / 1000);
    EXPECT_DOUBLE_EQ(sql.spans[1].ms, double(state.ExecMicros.count()) / 1000);
    EXPECT_EQ(sql.spans[1].records, 1);
}

TEST(StoredRuns, ListsDamagedAndForeignFilesAsUnreadableAndDeletesARunsFiles)
{
    TempFolder folder;
    TRunRecorder recorder;
    QStringList written;
    for (const char* test : {"Plain Traversal Test", "SQL Update Test"}) {
        recorder.BeginRun(QLatin1String(test));
        recorder.SetEngine({QStringLiteral("DBISAM"),
                            QStringLiteral("SQLite"),
                            QStringLiteral("3"),
                            EmbeddedConnection(),
                            {},
                            {},
                            folder.path(),
                            {}});
        recorder.AddSpan(QStringLiteral("Traversal"), TSpanKind::Pass, 1, 4, 10);
        written << recorder.EndRun(folder.path());
        QThread::msleep(2); // the newer run starts later
    }
    const auto put = [&](const char* name, const QByteArray& bytes) {
        QFile f(folder.sub(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    QFile whole(written[0]);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    put("cut.json", whole.readAll().left(200));
    put("foreign.json", R"({"name": "a package", "version": "2.0"})");
    put("list.json", "[1, 2, 3]");
    whole.seek(0);
    put("badspan.json", whole.readAll().replace("\"pass\"", "\"walk\""));

    const std::vector<TStoredRun> runs = ListStoredRuns(folder.path());
    ASSERT_EQ(runs.size(), 6u);
    EXPECT_TRUE(runs[0].readable);
    EXPECT_EQ(runs[0].record.run.test, QStringLiteral("SQL Update Test"));
    EXPECT_EQ(runs[1].record.run.test, QStringLiteral("Plain Traversal Test"));
    QStringList unreadable;
    for (size_t i = 2; i < runs.size(); ++i) {
        EXPECT_FALSE(runs[i].readable);
        EXPECT_FALSE(runs[i].error.isEmpty());
        unreadable << QFileInfo(runs[i].fileName).fileName();
    }
    EXPECT_EQ(unreadable, (QStringList{QStringLiteral("badspan.json"), QStringLiteral("cut.json"),
                                       QStringLiteral("foreign.json"), QStringLiteral("list.json")}));
    EXPECT_TRUE(runs[3].error.startsWith(QStringLiteral("not valid JSON"))) << runs[3].error.toStdString();
    EXPECT_EQ(runs[4].error, QStringLiteral("not a run record"));

    QString error;
    ASSERT_TRUE(QFile::exists(RunCsvFileName(runs[0].fileName)));
    ASSERT_TRUE(DeleteStoredRun(runs[0], error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(runs[0].fileName));
    EXPECT_FALSE(QFile::exists(RunCsvFileName(runs[0].fileName)));
    EXPECT_EQ(ListStoredRuns(folder.path()).size(), 5u);
}

} // namespace
