// The Query Performance Test on the real window and the three real engines: the whole run over the
// generated data with its log, test pane lines and the log's save question; a run that stops at a missing
// or rejected query; where the Advantage slot reads its query files; and the same row counts from every
// engine for the same range. Each run leaves its record in the Log folder, with the figures of the log.
#include "db/DataSet.h"
#include "db/Params.h"
#include "db/postgres/server/PgLocalServer.h"
#include "results/StoredRuns.h"
#include "rtl/Format.h"
#include "rtl/Strings.h"
#include "support/TestDataLoader.h"
#include "support/WindowFixture.h"
#include "window/compare/CompareResults.h"
#include "window/pages/PageControls.h"

#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <vector>

// Texts in failure messages as text.
QT_BEGIN_NAMESPACE
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

const int kQueries = 25;
const int kOpenings = 10;
// A query's log block: header, range, prepare time, the openings, total, average and an empty line.
const int kBlockLines = 5 + kOpenings + 1;
// The log's head: the title line, an empty line, the database line and an empty line.
const int kHeadLines = 4;

// ---- One data load per engine for the whole process -------------------------------------------------
//
// The test database folders live in one shared Data folder; every test's program folder reaches it through
// a link named Data, so each test keeps its own copy of the scripts and loads nothing twice. The Advantage
// slot's private server stays up between windows while this process holds it.

struct SharedData {
    std::unique_ptr<QTemporaryDir> root;
    std::shared_ptr<db::PgLocalServer> server;
    std::map<int, int> table1Records; // by engine slot, once loaded
};

SharedData& shared()
{
    static SharedData s;
    return s;
}

QString SharedDataFolder()
{
    SharedData& s = shared();
    if (!s.root) {
        s.root = std::make_unique<QTemporaryDir>();
        // When the tests run as root the private server runs under its own account and must pass through.
        QFile::setPermissions(s.root->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                  | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        QDir().mkpath(s.root->filePath(QStringLiteral("Data")));
    }
    return s.root->filePath(QStringLiteral("Data"));
}

class SharedDataEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        shared().server.reset();
        shared().root.reset();
    }
};

::testing::Environment* const kSharedDataEnvironment = ::testing::AddGlobalTestEnvironment(new SharedDataEnvironment);

// ---- Reading the log ----------------------------------------------------------------------------------

// Milliseconds of a seconds text with three decimals, whatever the separators.
uint32_t Milliseconds(const QString& seconds)
{
    QString digits;
    for (QChar c : seconds)
        if (c.isDigit())
            digits += c;
    return digits.toUInt();
}

QString Seconds(double ms) { return FormatFloat(QStringLiteral("#,#0.000"), ms / 1000.0); }

// One query's block of the log, as read.
struct QueryBlock {
    int number = 0;
    QString rangeLine;
    uint32_t totalMs = 0;
    QString averageLine;
    int records = -1;
};

QRegularExpressionMatch Match(const QString& pattern, const QString& line)
{
    return QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$")).match(line);
}

// Reads and checks the block of query n starting at line `at`: every line in its place, the total the sum of
// the timed spans, the average the total over the ten openings, and every seconds text in the log's pattern.
QueryBlock ReadBlock(const QStringList& log, int at, int n)
{
    QueryBlock b;
    b.number = n;
    SCOPED_TRACE(QStringLiteral("block of query %1").arg(n).toStdString());
    if (at + kBlockLines > log.size()) {
        ADD_FAILURE() << "log ends inside the block";
        return b;
    }
    auto seconds = [](const QString& text) {
        const uint32_t ms = Milliseconds(text);
        EXPECT_EQ(text, Seconds(ms)) << "three decimals in the log's number pattern";
        return ms;
    };
    EXPECT_EQ(log[at], QStringLiteral("Query # %1:").arg(n));
    b.rangeLine = log[at + 1];
    const QRegularExpressionMatch prepare = Match(QStringLiteral("  Prepare time: (.+) sec"), log[at + 2]);
    EXPECT_TRUE(prepare.hasMatch()) << log[at + 2].toStdString();
    uint32_t sum = seconds(prepare.captured(1));
    for (int r = 1; r <= kOpenings; ++r) {
        const QRegularExpressionMatch open =
            Match(QStringLiteral("  Opening time repeat %1: (.+) sec").arg(r), log[at + 2 + r]);
        EXPECT_TRUE(open.hasMatch()) << log[at + 2 + r].toStdString();
        sum += seconds(open.captured(1));
    }
    const QRegularExpressionMatch total = Match(QStringLiteral("Total execution time: (.+) sec"), log[at + 13]);
    EXPECT_TRUE(total.hasMatch()) << log[at + 13].toStdString();
    b.totalMs = seconds(total.captured(1));
    EXPECT_EQ(b.totalMs, sum) << "the preparation and the ten openings";
    b.averageLine = log[at + 14];
    const QRegularExpressionMatch average =
        Match(QStringLiteral("Average execution time: (.+) sec - (\\d+) records"), b.averageLine);
    EXPECT_TRUE(average.hasMatch()) << b.averageLine.toStdString();
    EXPECT_EQ(average.captured(1), FormatFloat(QStringLiteral("#,#0.000"), b.totalMs / 1000.0 / kOpenings));
    b.records = average.captured(2).toInt();
    EXPECT_EQ(log[at + 15], QString());
    return b;
}

// The text of a query file as the test hands it to the engine: its lines, each ended by CR LF.
QString QueryText(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + fileName.toStdString());
    TStrings lines;
    lines.SetText(QString::fromLocal8Bit(f.readAll()));
    return lines.Text();
}

void WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(data);
}

// ---- The fixture ----------------------------------------------------------------------------------------

// What a run of the test left behind.
struct TestRun {
    QStringList log;
    QStringList testLines; // the test pane at its fullest, during the run
    QStringList statuses;  // status panel 0 as each line reached the test pane
};

class QueryPerformance : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_TRUE(QFile::link(SharedDataFolder(), app.sub(QStringLiteral("Data"))));
    }

    // Switches the window's engine, as a pick in the engine list does, and makes sure its test tables hold
    // the generated data.
    void UseEngine(const TEngineDescriptor& engine)
    {
        const EngineContext& e = ContextOf(engine);
        PickEngine(e);
        ASSERT_EQ(form->EngineIndex, e.slot);
        ASSERT_EQ(form->DatabasePath, form->DataFolder + form->EngineFolderName);
        if (&engine == &AdvantageEngine && !shared().server)
            shared().server = db::PgLocalServer::acquire(form->DatabasePath);
        if (!shared().table1Records.count(e.slot)) {
            LoadTestTables(*form);
            shared().table1Records[e.slot] = form->TableRecordCount(QStringLiteral("Table1"));
        }
        ASSERT_GT(table1(), 100);
    }

    TMainForm& StartOn(const TEngineDescriptor& engine)
    {
        Start();
        UseEngine(engine);
        return *form;
    }

    int table1() { return shared().table1Records[form->EngineIndex]; }
    QString scripts() const { return appFolder() + QStringLiteral("SQL/AppScripts/"); }

    // Runs the test through its command and waits for its completion.
    TestRun RunQueryTest()
    {
        TestRun run;
        const auto watch = QObject::connect(TestPage(*form).memo(), &QPlainTextEdit::textChanged, [&] {
            const QStringList now = PaneLines(TestPage(*form).memo());
            if (now.size() > run.testLines.size()) {
                run.testLines = now;
                run.statuses << WindowFrame(*form).statusPanel(0)->text();
            }
        });
        RunJob("ac_TestsQueryTest");
        QObject::disconnect(watch);
        run.log = PaneLines(LogPage(*form).memo());
        return run;
    }

    // Loads query n as the test does; with a range, the fixed window from start.
    void LoadQuery(int n, int start)
    {
        form->LoadStatement(QueryText(QStringLiteral("%1Query%2.SQL").arg(form->QueryScriptFolder(n)).arg(n)));
        if (ranged())
            setRange(start);
    }
    bool ranged() const
    {
        const TParams& p = form->MainDataSet()->Params;
        return p.Count() >= 1 && p.Items(0).Name == QLatin1String("P_START");
    }
    int paramCount() const { return form->MainDataSet()->Params.Count(); }
    void setRange(int start)
    {
        TParams& p = form->MainDataSet()->Params;
        p[0].SetAsInteger(start);
        if (p.Count() >= 2)
            p[1].SetAsInteger(start + 100);
    }
    int OpenAndCount()
    {
        form->PrepareStatement();
        form->OpenStatement();
        return form->Statement().RecordCount;
    }

    // The log of a run that went through all 25 queries: its header, the blocks, the closing line, and the
    // lines the test pane showed. Each query's range line agrees with its parameters, and its record count
    // is what the engine gives for that range.
    void CheckCompleteRun(const TestRun& run, const EngineContext& engine)
    {
        const QStringList& log = run.log;
        ASSERT_EQ(log.size(), kHeadLines + kQueries * kBlockLines + 1) << log.join(u'\n').toStdString();
        EXPECT_EQ(log[0], QStringLiteral("Query Performance Benchmarks - %1").arg(engine.title));
        EXPECT_EQ(log[1], QString());
        const char* kind = engine.engine == &AdvantageEngine ? " (local server)" : " (embedded)";
        EXPECT_TRUE(log[2].startsWith(QStringLiteral("  Database: ")) && log[2].endsWith(QLatin1String(kind))
                    && log[2].contains(form->DataFolder + form->EngineFolderName))
            << log[2].toStdString();
        EXPECT_EQ(log[3], QString());

        uint32_t sum = 0;
        QString lastFill = QStringLiteral("P_START = 0"); // a new window has filled nothing yet
        ASSERT_EQ(run.testLines.size(), kQueries) << run.testLines.join(u'\n').toStdString();
        ASSERT_EQ(run.statuses.size(), kQueries);
        for (int n = 1; n <= kQueries; ++n) {
            const QueryBlock b = ReadBlock(log, kHeadLines + (n - 1) * kBlockLines, n);
            sum += b.totalMs;
            EXPECT_EQ(run.testLines[n - 1], QStringLiteral("Query #%1:  %2").arg(n).arg(b.averageLine));
            EXPECT_EQ(run.statuses[n - 1], QStringLiteral(" Query Performance Test - executing Query # %1").arg(n));

            SCOPED_TRACE(QStringLiteral("query %1: %2").arg(n).arg(b.rangeLine).toStdString());
            LoadQuery(n, 0);
            if (ranged()) {
                const QRegularExpressionMatch m =
                    Match(QStringLiteral("P_START = (\\d+)(, P_STOP = (\\d+))?"), b.rangeLine);
                ASSERT_TRUE(m.hasMatch());
                const int start = m.captured(1).toInt();
                EXPECT_LT(start, table1() - 100);
                EXPECT_EQ(m.captured(2).isEmpty(), paramCount() < 2);
                if (paramCount() >= 2) {
                    EXPECT_EQ(m.captured(3).toInt(), start + 100);
                }
                setRange(start);
                lastFill = b.rangeLine;
            } else {
                EXPECT_EQ(b.rangeLine, lastFill) << "an unranged query shows the last fill";
            }
            EXPECT_EQ(b.records, OpenAndCount());
        }
        form->LoadStatement(QString());

        const QRegularExpressionMatch closing =
            Match(QStringLiteral(".+ \\d\\d:\\d\\d: Query Performance Test completed - Elapsed time (.+) sec\\."),
                  log.last());
        ASSERT_TRUE(closing.hasMatch()) << log.last().toStdString();
        EXPECT_EQ(Milliseconds(closing.captured(1)), sum) << "the sum of the 25 totals";
        EXPECT_EQ(closing.captured(1), Seconds(sum));
    }

    // The one record the run left in the Log folder, with its CSV beside it.
    TRunRecord OnlyRecord()
    {
        const std::vector<TStoredRun> runs = ListStoredRuns(form->LogFolder);
        if (runs.size() != 1 || !runs[0].readable) {
            ADD_FAILURE() << runs.size() << " runs stored" << (runs.empty() ? "" : runs[0].error.toStdString());
            return TRunRecord();
        }
        EXPECT_TRUE(QFile::exists(RunCsvFileName(runs[0].fileName)));
        return runs[0].record;
    }

    // A span of the record against the figure of its log line. The span is timed on the microsecond clock
    // between the two readings of the millisecond clock that the line's figure comes from: it is shorter
    // than the figure and one millisecond (and one microsecond of rounding). An opening goes to the engine
    // and back, so it takes more than nothing; a preparation may not (PostgreSQL's statements without
    // parameters are parsed at their first opening, so their preparation can take under a microsecond).
    static void ExpectWithinLine(const TSpan& span, const QString& line, bool reachesTheEngine)
    {
        const QRegularExpressionMatch m = Match(QStringLiteral(".*: (.+) sec"), line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        if (reachesTheEngine)
            EXPECT_GT(span.ms, 0) << line.toStdString();
        else
            EXPECT_GE(span.ms, 0) << line.toStdString();
        EXPECT_LT(span.ms, Milliseconds(m.captured(1)) + 1.001) << line.toStdString();
    }

    // The record of a run over the first `queries` queries of the log: the engine and the test, and per
    // query its preparation and ten openings within the log's figures, the range its log line shows, and
    // the count of its line in the test pane.
    void CheckRecord(const TRunRecord& r, const TestRun& run, const EngineContext& engine, int queries, bool completed)
    {
        EXPECT_EQ(r.run.test, QStringLiteral("Query Performance Test"));
        EXPECT_EQ(r.run.completed, completed);
        EXPECT_EQ(r.engine.slot, engine.backEndName);
        EXPECT_EQ(r.engine.engine, engine.realEngine);
        EXPECT_FALSE(r.engine.version.isEmpty());
        EXPECT_FALSE(r.engine.settings.empty());
        ASSERT_EQ(r.spans.size(), size_t(queries * (1 + kOpenings)));
        ASSERT_EQ(r.steps.size(), size_t(queries));
        const QJsonObject ranges = r.run.parameters.value(QStringLiteral("ranges")).toObject();
        for (int n = 1; n <= queries; ++n) {
            SCOPED_TRACE(QStringLiteral("query %1").arg(n).toStdString());
            const QString step = QStringLiteral("Query %1").arg(n);
            const int at = kHeadLines + (n - 1) * kBlockLines;
            const size_t first = size_t((n - 1) * (1 + kOpenings));
            const TSpan& prepare = r.spans[first];
            EXPECT_EQ(prepare.step, step);
            EXPECT_EQ(prepare.kind, TSpanKind::Prepare);
            ExpectWithinLine(prepare, run.log[at + 2], false);
            const QueryBlock b = ReadBlock(run.log, at, n);
            for (int o = 1; o <= kOpenings; ++o) {
                const TSpan& open = r.spans[first + size_t(o)];
                EXPECT_EQ(open.step, step);
                EXPECT_EQ(open.kind, TSpanKind::Open);
                EXPECT_EQ(open.index, o);
                EXPECT_EQ(open.records, b.records);
                ExpectWithinLine(open, run.log[at + 2 + o], true);
            }
            // A query with a range has it in the record, as its log line shows it; one without has none.
            const bool ranged = QueryText(QStringLiteral("%1Query%2.SQL").arg(form->QueryScriptFolder(n)).arg(n))
                                    .contains(QLatin1String(":P_START"), Qt::CaseInsensitive);
            EXPECT_EQ(ranges.contains(step), ranged);
            if (ranged) {
                const QJsonObject range = ranges.value(step).toObject();
                QString line = QStringLiteral("P_START = %1").arg(range.value(QStringLiteral("p_start")).toInt());
                if (range.contains(QStringLiteral("p_stop")))
                    line += QStringLiteral(", P_STOP = %1").arg(range.value(QStringLiteral("p_stop")).toInt());
                EXPECT_EQ(line, b.rangeLine);
            }
            const TStepStats* stats = r.Step(step);
            ASSERT_NE(stats, nullptr);
            EXPECT_EQ(stats->count, kOpenings);
            EXPECT_LT(stats->totalMs, b.totalMs + (1 + kOpenings) * 1.001);
            EXPECT_EQ(run.testLines[n - 1],
                      QStringLiteral("Query #%1:  Average execution time: %2 sec - %3 records")
                          .arg(n)
                          .arg(FormatFloat(QStringLiteral("#,#0.000"), b.totalMs / 1000.0 / kOpenings))
                          .arg(b.records));
        }
    }

    // The window after a job, whatever its outcome: idle, unlocked, back in the folder it was in, with the
    // last query unprepared and its result closed.
    void CheckWindowRestored()
    {
        EXPECT_FALSE(form->Busy);
        EXPECT_EQ(form->QueryThread, nullptr);
        EXPECT_FALSE(SqlPage(*form).memo()->isReadOnly());
        EXPECT_EQ(form->DatabasePath, form->DataFolder + form->EngineFolderName);
        EXPECT_TRUE(form->TestName.isEmpty());
        EXPECT_FALSE(form->Statement().SQLPrepared);
        EXPECT_FALSE(form->MainDataSet()->Active());
        EXPECT_EQ(form->Statement().StatementKind, QStringLiteral("Unknown"));
        EXPECT_TRUE(form->MainDataSet()->SQLText().isEmpty());
        EXPECT_TRUE(form->Statement().InfoText1.isEmpty());
        EXPECT_TRUE(form->Statement().InfoText2.isEmpty());
    }
};

// ---- The whole test on each engine ----------------------------------------------------------------------

struct WholeRunCase {
    const TEngineDescriptor* engine;
    bool saveLog; // the answer to the save question: a file name, or Cancel
};

class QueryPerformanceWholeRun : public QueryPerformance, public ::testing::WithParamInterface<WholeRunCase> {};

TEST_P(QueryPerformanceWholeRun, LogsEveryQueryRecordsItsFiguresAndOffersTheLogForSaving)
{
    const WholeRunCase& c = GetParam();
    TMainForm& f = StartOn(*c.engine);
    const QString saveAs = appFolder() + QStringLiteral("Log/Query test.log");
    dialogs.fileAnswers = {c.saveLog ? saveAs : QString()};

    const TestRun run = RunQueryTest();
    EXPECT_TRUE(dialogs.boxes.empty()) << (dialogs.boxes.empty() ? "" : dialogs.boxes[0].text.toStdString());
    EXPECT_FALSE(f.JobFailed);
    CheckWindowRestored();

    // The completion: the test pane cleared, the log shown and offered for saving as a new log.
    EXPECT_TRUE(TestPage(f).memo()->toPlainText().isEmpty());
    EXPECT_EQ(WindowFrame(f).notebook()->currentWidget(), LogPage(f).sheet());
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].fileName, QStringLiteral("New.log"));
    EXPECT_EQ(dialogs.fileRequests[0].folder, f.LogFolder);
    if (c.saveLog) {
        EXPECT_EQ(f.HintText, QStringLiteral("Log saved to %1.").arg(saveAs));
        EXPECT_EQ(f.LogFileName, saveAs);
        QFile saved(saveAs);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromLocal8Bit(saved.readAll()),
                  run.log.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    } else {
        EXPECT_EQ(f.HintText, QStringLiteral("Query Performance Test completed."));
        EXPECT_EQ(f.LogFileName, QStringLiteral("New.log"));
    }

    CheckCompleteRun(run, ContextOf(*c.engine));
    CheckRecord(OnlyRecord(), run, ContextOf(*c.engine), kQueries, true);
}

INSTANTIATE_TEST_SUITE_P(Engines, QueryPerformanceWholeRun,
                         ::testing::Values(WholeRunCase{&DBISAMEngine, true}, WholeRunCase{&BDEEngine, false},
                                           WholeRunCase{&AdvantageEngine, true}),
                         [](const ::testing::TestParamInfo<WholeRunCase>& info) {
                             return std::string(info.param.engine->Key);
                         });

// ---- Two engines side by side ----------------------------------------------------------------------------

TEST_F(QueryPerformance, RunsOnTwoEnginesAreChartedSideBySide)
{
    TMainForm& f = StartOn(DBISAMEngine);
    dialogs.fileAnswers = {QString(), QString()}; // no log saved
    RunQueryTest();
    UseEngine(AdvantageEngine);
    RunQueryTest();
    ASSERT_FALSE(f.JobFailed);

    Trigger("ac_TestsCompareResults");
    ASSERT_NE(FindControl<TCompareResults>(f, "CompareResults"), nullptr);
    TCompareResults& w = *FindControl<TCompareResults>(f, "CompareResults");
    // The window reads the records on a thread of its own.
    if (w.Reading()) {
        QSignalSpy read(&w, &TCompareResults::RunsRead);
        ASSERT_TRUE(read.wait(120000));
    }
    ASSERT_EQ(w.StoredRuns().size(), 2u);
    // Newest first: PostgreSQL's run, then SQLite's.
    const char* engines[] = {"PostgreSQL", "SQLite"};
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(w.RunList->topLevelItem(i)->text(1).startsWith(QLatin1String(engines[i])));
        EXPECT_EQ(w.RunList->topLevelItem(i)->text(2), QStringLiteral("Query Performance Test"));
        w.SetTicked(i, true);
    }
    // One group per query, one bar per run in it, as high as the query's average in its run.
    auto* x = qobject_cast<QBarCategoryAxis*>(w.ResultsChart->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(x->categories().size(), kQueries);
    ASSERT_EQ(w.Bars()->count(), 2);
    QStringList labels;
    for (const QBarSet* set : w.Bars()->barSets()) {
        labels << set->label();
        const auto& runs = w.StoredRuns();
        const auto run = std::find_if(runs.begin(), runs.end(), [&](const TStoredRun& stored) {
            return set->label().startsWith(stored.record.engine.engine + u' ');
        });
        ASSERT_NE(run, runs.end()) << set->label().toStdString();
        const TRunRecord& record = run->record;
        for (int n = 1; n <= kQueries; ++n) {
            EXPECT_EQ(x->categories()[n - 1], QStringLiteral("Query %1").arg(n));
            EXPECT_DOUBLE_EQ(set->at(n - 1), record.Step(QStringLiteral("Query %1").arg(n))->averageMs);
        }
    }
    EXPECT_NE(labels[0].section(u' ', 0, 0), labels[1].section(u' ', 0, 0)) << labels.join(u',').toStdString();
    // Set TARNWICK_TEST_GRABS to a folder to look at the window as the test leaves it.
    const QString grabs = qEnvironmentVariable("TARNWICK_TEST_GRABS");
    if (!grabs.isEmpty()) {
        w.resize(1000, 700);
        w.grab().save(grabs + QStringLiteral("/compare_two_engines.png"));
    }
}

// ---- Where the Advantage slot reads its queries, and a range of one parameter ---------------------------

TEST_F(QueryPerformance, AdvantageReadsQueries1_8And20FromTheCommonFolderAndTheRestFromItsOwn)
{
    TMainForm& f = StartOn(AdvantageEngine);
    // Each query is present in one folder only; a statement the engine rejects stands where it must not
    // be read from.
    const QByteArray rejected = "SELECT * FROM NotToBeRead";
    for (int n = 1; n <= kQueries; ++n) {
        const QString common = scripts() + QStringLiteral("Query%1.SQL").arg(n);
        const QString own = scripts() + QStringLiteral("Advantage/Query%1.SQL").arg(n);
        if (n == 1 || n == 8 || n == 20) {
            ASSERT_FALSE(QFile::exists(own));
            WriteFile(own, rejected);
        } else {
            ASSERT_TRUE(QFile::remove(common));
        }
    }
    // Query 3 with the start of its range alone: its line shows the start alone.
    WriteFile(scripts() + QStringLiteral("Advantage/Query3.SQL"),
              "SELECT OrderNo FROM Table1\r\nWHERE OrderNo > :P_START\r\nORDER BY OrderNo\r\n");

    dialogs.fileAnswers = {QString()};
    const TestRun run = RunQueryTest();
    EXPECT_TRUE(dialogs.boxes.empty()) << (dialogs.boxes.empty() ? "" : dialogs.boxes[0].text.toStdString());
    EXPECT_EQ(f.HintText, QStringLiteral("Query Performance Test completed."));
    CheckCompleteRun(run, ContextOf(AdvantageEngine));
    const int query3 = kHeadLines + 2 * kBlockLines + 1;
    ASSERT_GT(run.log.size(), query3);
    EXPECT_TRUE(Match(QStringLiteral("P_START = \\d+"), run.log[query3]).hasMatch()) << run.log[query3].toStdString();
}

// ---- A run that stops at a query ------------------------------------------------------------------------

struct StopCase {
    const char* name;
    const TEngineDescriptor* engine;
    int stopsAt;
    const char* file;      // inside the scripts folder
    const char* content;   // nullptr: the file is missing
    const char* errorText; // in the error box
};

class QueryPerformanceStops : public QueryPerformance, public ::testing::WithParamInterface<StopCase> {};

TEST_P(QueryPerformanceStops, KeepsTheEarlierQueriesAndOffersNoSave)
{
    const StopCase& c = GetParam();
    TMainForm& f = StartOn(*c.engine);
    const QString file = scripts() + QLatin1String(c.file);
    if (c.content)
        WriteFile(file, c.content);
    else
        ASSERT_TRUE(QFile::remove(file));

    dialogs.boxAnswers = {mbOK};
    const TestRun run = RunQueryTest();

    // The error once, in the error box; no save question, no completion texts.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].type, TMsgType::Error);
    EXPECT_TRUE(dialogs.boxes[0].text.contains(QLatin1String(c.errorText), Qt::CaseInsensitive))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_TRUE(dialogs.fileRequests.empty());
    EXPECT_TRUE(f.JobFailed);
    EXPECT_TRUE(f.HintText.isEmpty());
    CheckWindowRestored();

    // The queries before it logged in full, its header the last line before the interruption line.
    const QStringList& log = run.log;
    ASSERT_EQ(log.size(), kHeadLines + (c.stopsAt - 1) * kBlockLines + 2) << log.join(u'\n').toStdString();
    EXPECT_EQ(log[0], QStringLiteral("Query Performance Benchmarks - %1").arg(ContextOf(*c.engine).title));
    QStringList summaries;
    for (int n = 1; n < c.stopsAt; ++n)
        summaries << QStringLiteral("Query #%1:  %2")
                         .arg(n)
                         .arg(ReadBlock(log, kHeadLines + (n - 1) * kBlockLines, n).averageLine);
    EXPECT_EQ(log[log.size() - 2], QStringLiteral("Query # %1:").arg(c.stopsAt));
    EXPECT_TRUE(
        Match(QStringLiteral(".+ \\d\\d:\\d\\d: The query was interrupted by an execution error\\."), log.last())
            .hasMatch())
        << log.last().toStdString();

    // The test pane keeps its lines, the interruption last.
    summaries << QStringLiteral("The query was interrupted by an execution error.");
    EXPECT_EQ(PaneLines(TestPage(f).memo()), summaries);
    EXPECT_EQ(WindowFrame(f).notebook()->currentWidget(), TestPage(f).sheet());

    // The record keeps the queries before it and says that the run did not complete.
    TestRun earlier = run;
    earlier.testLines = summaries;
    CheckRecord(OnlyRecord(), earlier, ContextOf(*c.engine), c.stopsAt - 1, false);

    // The window works on: the SQL Center runs a statement on the same engine.
    SqlPage(f).memo()->setPlainText(QStringLiteral("SELECT OrderNo FROM Table1 WHERE OrderNo <= 3"));
    RunJob("ac_DataRunSQL");
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(PaneLines(LogPage(f).memo())
                    .last()
                    .contains(QStringLiteral(": %1.Open returned 3 records in ").arg(f.MainDataSet()->Name)))
        << PaneLines(LogPage(f).memo()).last().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QueryPerformanceStops,
    ::testing::Values(StopCase{"MissingFile", &DBISAMEngine, 7, "Query7.SQL", nullptr, "Query7.SQL"},
                      StopCase{"MissingAdvantageFile", &AdvantageEngine, 12, "Advantage/Query12.SQL", nullptr,
                               "Advantage/Query12.SQL"},
                      StopCase{"RejectedQuery", &BDEEngine, 15, "Query15.SQL",
                               "SELECT OrderNo FROM NoSuchTable\r\nWHERE OrderNo > :P_START AND OrderNo <= :P_STOP\r\n",
                               "NoSuchTable"}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// ---- The same question on every engine ------------------------------------------------------------------

TEST_F(QueryPerformance, EveryQueryCountsTheSameRowsOnEveryEngineForTheSameRange)
{
    Start();
    struct Counts {
        int table1 = 0;
        std::vector<std::vector<int>> byQuery; // per query: one count per start, or one for an unranged query
    };
    std::vector<Counts> engines;
    for (const TEngineDescriptor* engine : EngineDescriptors()) {
        UseEngine(*engine);
        SCOPED_TRACE(engine->Id);
        Counts counts;
        counts.table1 = table1();
        const int starts[] = {0, table1() / 2, table1() - 101};
        for (int n = 1; n <= kQueries; ++n) {
            std::vector<int> rows;
            LoadQuery(n, 0);
            for (int start : starts) {
                if (ranged())
                    setRange(start);
                rows.push_back(OpenAndCount());
                if (!ranged())
                    break;
            }
            counts.byQuery.push_back(rows);
        }
        form->LoadStatement(QString());
        engines.push_back(counts);
    }
    for (size_t e = 1; e < engines.size(); ++e) {
        EXPECT_EQ(engines[e].table1, engines[0].table1);
        for (int n = 1; n <= kQueries; ++n)
            EXPECT_EQ(engines[e].byQuery[n - 1], engines[0].byQuery[n - 1]) << "query " << n << " on engine " << e;
    }
    // Every query finds rows in the generated data somewhere in the table.
    for (int n = 1; n <= kQueries; ++n) {
        const std::vector<int>& rows = engines[0].byQuery[n - 1];
        EXPECT_GT(*std::max_element(rows.begin(), rows.end()), 0) << "query " << n;
    }
}

} // namespace
