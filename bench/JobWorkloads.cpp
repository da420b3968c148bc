#include "JobWorkloads.h"

#include "BenchWindow.h"
#include "CreateDataWorkload.h"
#include "InstructionCount.h"
#include "QueryTestWorkload.h"
#include "RawEngine.h"
#include "db/DataSet.h"
#include "db/postgres/AdsComponents.h"
#include "engines/DbADS.h"
#include "rtl/Exceptions.h"
#include "rtl/Timer.h"
#include "support/EngineContext.h"
#include "window/InpDlg.h"
#include "window/MainForm.h"
#include "window/pages/SqlCenterPage.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct JobKind {
    const char* workload;
    const char* action;
    bool asksCount;      // the command asks for the number of records to add
    bool needsRows;      // the job works on a filled ATable
    bool probeEventLoop; // the window's event loop is watched while it runs
};

const JobKind kJobs[] = {
    {"job-append", "ac_TestsAppendTest", true, false, false},
    {"job-insert", "ac_TestsInsertTest", true, false, true},
    {"job-update", "ac_TestsUpdateTest", false, true, false},
    {"job-delete", "ac_TestsDeleteTest", false, true, false},
    {"job-traversal", "ac_TestsPlainTraversal", false, true, false},
    {"job-exttraversal", "ac_TestsExtTraversal", false, true, false},
    {"runsql", "ac_DataRunSQL", false, true, true},
    {"querytest", "ac_TestsQueryTest", false, false, false},
};

const JobKind* findJob(const QString& workload)
{
    for (const JobKind& j : kJobs)
        if (workload == QLatin1String(j.workload))
            return &j;
    return nullptr;
}

QString testDatabaseFolder(const EngineContext& e) { return BenchDataFolder() + EngineFolderName(e); }

std::unique_ptr<RawEngine> openRaw(const EngineContext& e) { return OpenRawEngine(e.id, testDatabaseFolder(e)); }

// Resident memory of the process: the current size and the peak since the last reset, in kB.
long statusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}
bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

struct Memory {
    long baseKb = 0;   // resident size when the job started
    long peakKb = 0;   // peak resident size while it ran
    long dataKb = 0;   // the size of ATable's data
    long bufferKb = 0; // what the dataset holds of one opened result
    bool measured = false;
};
std::map<std::string, std::vector<Memory>>& memories()
{
    static std::map<std::string, std::vector<Memory>> m;
    return m;
}

// ATable's data as the jobs write it: ID (INTEGER, 4 bytes), eight texts "FieldN Test value" (17 bytes of
// UTF-8 each) and TLastUpdate (a date-time, 8 bytes) per record.
long tableDataKb(int rows) { return long((4 + 8 * 17 + 8) * int64_t(rows) / 1024); }

// ATable filled with the jobs' records by one statement (not timed): the same rows as the append and insert
// jobs write, in one transaction instead of 400, each with a time stamp of its own (the current time plus
// the row's number in milliseconds), so that no cache of the last value read hides the cost of a value.
} // namespace

std::string FillATableStatement(const EngineContext& e, int rows)
{
    QString values;
    for (int i = 1; i <= 8; ++i)
        values += QStringLiteral("'Field%1 Test value', ").arg(i);
    const QString columns = QStringLiteral("SField1, SField2, SField3, SField4, SField5, SField6, SField7, SField8, "
                                           "TLastUpdate");
    QString sql;
    switch (EngineSlot(e)) {
    case 0:
        sql = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                             "INSERT INTO ATable (%2) SELECT %3strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime', "
                             "format('+%.3f seconds', i / 1000.0)) FROM n")
                  .arg(rows)
                  .arg(columns, values);
        break;
    case 1:
        sql = QStringLiteral(
                  "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < %1) DO BEGIN "
                  "INSERT INTO ATable (%2) VALUES (%3DATEADD(:i MILLISECOND TO LOCALTIMESTAMP)); i = i + 1; END END")
                  .arg(rows)
                  .arg(columns, values);
        break;
    default:
        sql = QStringLiteral("INSERT INTO ATable (%2) SELECT %3date_trunc('milliseconds', LOCALTIMESTAMP) + i * "
                             "interval '1 millisecond' FROM generate_series(1, %1) AS g(i)")
                  .arg(rows)
                  .arg(columns, values);
    }
    return sql.toStdString();
}

void PrepareATable(const EngineContext& e, RawEngine& setUp, const QString& workload, bool needsRows, int rows,
                   const QString& folder)
{
    static const QStringList readOnly = {"traversal", "exttraversal", "job-traversal", "job-exttraversal", "runsql"};
    static QString kept; // the workload, folder and rows of the table left filled, if any
    const QString key = QStringLiteral("%1|%2|%3").arg(workload, folder).arg(rows);
    const bool reuse = needsRows && readOnly.contains(workload);
    if (reuse && key == kept)
        return;
    kept.clear();
    try {
        setUp.exec("DROP TABLE ATable");
    } catch (const std::exception&) { // no table yet
    }
    setUp.exec(e.createATable().toStdString());
    if (!needsRows)
        return;
    setUp.exec(FillATableStatement(e, rows));
    if (reuse) {
        setUp.traverse(1, false);
        kept = key;
    }
}

namespace {

uint32_t runThroughWindow(const EngineContext& engine, const JobKind& job, int rows)
{
    TMainForm::ExeFolderOverride = BenchAppFolder();
    BenchDialogs dialogs;
    dialogs.count = rows;
    const std::unique_ptr<TMainForm> form = OpenBenchWindow(dialogs, engine, BenchScriptsFolder());
    TMainForm& f = *form;
    if (!dialogs.errors.isEmpty())
        throw std::runtime_error("window: " + dialogs.errors.join(u'\n').toStdString());

    auto* action = f.findChild<QAction*>(QLatin1String(job.action));
    const bool runSql = QLatin1String(job.workload) == QLatin1String("runsql");
    if (runSql)
        f.SqlCenter().SetText(QString::fromLatin1(kTraversalSql));
    const bool extended = QLatin1String(job.workload) == QLatin1String("job-exttraversal");
    Memory memory;
    if (extended) {
        // From what the process holds once the window's connection has read ATable, as a user's window
        // has before such a test: the engine's own cache (Firebird's page buffers, SQLite's page cache,
        // each of a fixed size) is then as full as the table makes it and is not counted as the layer's.
        // The command counts ATable again without holding its rows and the job opens it ten times, so the
        // peak is one full result on top of this.
        (void)f.TableRecordCount(QStringLiteral("ATable"));
        malloc_trim(0);
        memory.baseKb = statusKb("VmRSS:");
        memory.measured = resetPeak();
    }
    const uint32_t elapsed = RunJobCommand(f, action, job.workload, dialogs.errors, job.probeEventLoop);
    if (memory.measured) {
        memory.peakKb = statusKb("VmHWM:");
        memory.dataKb = tableDataKb(rows);
        // The result buffer alone: the job's statement opened once more on the window's query.
        TDataSet* data = f.MainDataSet();
        data->SetSQLText(QStringLiteral("select * from ATable"));
        data->Open();
        memory.bufferKb = long(data->BufferMemory() / 1024);
        data->SetSQLText(QString());
        memories()[engine.id].push_back(memory);
    }
    if (f.JobFailed || !dialogs.errors.isEmpty())
        throw std::runtime_error(std::string(job.workload) + ": " + dialogs.errors.join(u'\n').toStdString());
    if (QLatin1String(job.workload) != QLatin1String("querytest") && f.Statement().RecordCount != rows)
        throw std::runtime_error(std::string(job.workload) + ": " + std::to_string(f.Statement().RecordCount)
                                 + " records, not " + std::to_string(rows));
    return elapsed;
}

} // namespace

std::unique_ptr<TEngineBackEnd> OpenBackEndKeepingTables(const EngineContext& e, const QString& folder)
{
    if (EngineSlot(e) != 2)
        return e.open(folder);
    auto ads = std::make_unique<TAds>();
    ads->Database->SetIsConnected(false);
    ads->Database->ConnectPath = PostgresTestFolder();
    ads->Database->SetIsConnected(true);
    return ads;
}

bool IsJobWorkload(const QString& workload) { return findJob(workload) != nullptr; }

uint32_t TimeJobRun(const EngineContext& engine, const QString& workload, bool layer, int rows)
{
    const JobKind& job = *findJob(workload);
    const bool queryTest = workload == QLatin1String("querytest");
    if (queryTest) {
        EnsureTestTables(engine);
    } else {
        auto setUp = openRaw(engine);
        PrepareATable(engine, *setUp, workload, job.needsRows, rows, testDatabaseFolder(engine));
    }
    if (layer)
        return runThroughWindow(engine, job, rows);
    if (workload == QLatin1String("runsql")) {
        // The same statement opened on the engine's dataset directly, as the run does it: prepared, opened
        // and counted.
        auto backEnd = OpenBackEndKeepingTables(engine, testDatabaseFolder(engine));
        TDataSet& q = *backEnd->MainDataSet();
        q.RequestLive = true;
        q.SetSQLText(QString::fromLatin1(kTraversalSql));
        BeginCountedSpan();
        const uint32_t start = TickCount();
        q.Prepare();
        q.Open();
        const int count = q.RecordCount();
        const uint32_t elapsed = TickCount() - start;
        EndCountedSpan();
        q.SetSQLText(QString());
        if (count != rows)
            throw std::runtime_error("runsql: " + std::to_string(count) + " records, not " + std::to_string(rows));
        return elapsed;
    }
    // The raw side starts where the job starts: on a connection the test command has just made, which has
    // read the table once to count it (a new server process of PostgreSQL is slower at its first work).
    auto raw = openRaw(engine);
    if (queryTest) {
        raw->query("select * from Table1", {}, 1, false); // the command counts Table1 before the job starts
        return TimeRawQueryTest(engine, *raw);
    }
    if (job.needsRows)
        raw->traverse(1, false);
    const CountedSpan counted;
    const uint32_t start = TickCount();
    const QString w = workload.mid(4);
    if (w == QLatin1String("append") || w == QLatin1String("insert"))
        raw->insert(rows, Stamps::Now);
    else if (w == QLatin1String("update"))
        raw->update();
    else if (w == QLatin1String("delete"))
        raw->remove();
    else
        raw->traverse(10, w == QLatin1String("exttraversal"));
    return TickCount() - start;
}

void PrintJobExtras(const EngineContext& engine, const QString& workload)
{
    if (workload != QLatin1String("job-exttraversal"))
        return;
    const auto it = memories().find(engine.id);
    if (it == memories().end() || it->second.empty())
        return;
    // Growth of the resident size from before the command to the peak of the job, over the layer's runs.
    std::vector<Memory> runs = it->second;
    std::sort(runs.begin(), runs.end(),
              [](const Memory& a, const Memory& b) { return a.peakKb - a.baseKb < b.peakKb - b.baseKb; });
    const Memory& median = runs[runs.size() / 2];
    const Memory& largest = runs.back();
    const long grown = median.peakKb - median.baseKb;
    std::printf("%s job-exttraversal peak_rss_kb=%ld grown_kb=%ld (largest %ld) table_data_kb=%ld "
                "grown_to_data=%.2f (largest %.2f) result_buffer_kb=%ld buffer_to_data=%.2f\n",
                engine.id.c_str(), median.peakKb, grown, largest.peakKb - largest.baseKb, median.dataKb,
                double(grown) / double(median.dataKb), double(largest.peakKb - largest.baseKb) / double(median.dataKb),
                median.bufferKb, double(median.bufferKb) / double(median.dataKb));
    std::fflush(stdout);
    memories().erase(it);
}
