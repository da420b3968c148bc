/*
 * Times the creation and filling of the test tables in two ways: as a job driven through the
 * window, and as the same script lines run directly on a RawScript. A third path hands the lines,
 * already read, to the command-line client's timing. All of them take the engine's Tables.SQL
 * first and then Table1.SQL to Table6.SQL from one scripts folder. The raw run also builds the
 * tables once per engine for callers that only need them to exist.
 */
#include "CreateDataWorkload.h"

#include "BenchWindow.h"
#include "CliWitness.h"
#include "InstructionCount.h"
#include "RawScript.h"
#include "jobs/TestTable.h"
#include "rtl/Timer.h"
#include "support/EngineContext.h"
#include "window/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>
#include <string>

namespace {

// Script lines per transaction on the raw side.
const int kBatchSize = 250;

} // namespace

// The program's own scripts, laid beside the executables by the build.
QString BenchScriptsFolder()
{
    // The path ends with a slash because callers append file names directly. Table1.SQL stands for
    // the whole set in the check.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/SQL/AppScripts/");
    if (!QFileInfo::exists(folder + QStringLiteral("Table1.SQL")))
        throw std::runtime_error("createdata: no scripts in " + folder.toStdString()
                                 + " (build the tarnwick_resources target)");
    return folder;
}

namespace {

QString scriptsFolder() { return BenchScriptsFolder(); }

// ---- the layer side: the job through the window ----

uint32_t runThroughWindow(const EngineContext& engine)
{
    // Checked before the form is built, since Qt widgets cannot be created under a plain
    // QCoreApplication.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::runtime_error("createdata: the window needs a widget application (QApplication)");
    TMainForm::ExeFolderOverride = BenchAppFolder();
    BenchDialogs dialogs;
    dialogs.dropFilledTables = true;
    const std::unique_ptr<TMainForm> form = OpenBenchWindow(dialogs, engine, scriptsFolder());
    TMainForm& f = *form;
    // An error while opening ends the run here, before the job is started and timed.
    if (!dialogs.errors.isEmpty())
        throw std::runtime_error("createdata: " + dialogs.errors.join(u'\n').toStdString());

    // The command checks the tables and starts the job.
    const uint32_t elapsed =
        RunJobCommand(f, f.TestAction(*FindTest(QStringLiteral("createdata"))), "createdata", dialogs.errors);
    if (f.JobFailed || !dialogs.errors.isEmpty())
        throw std::runtime_error("createdata: " + dialogs.errors.join(u'\n').toStdString());
    return elapsed;
}

// ---- the raw side: the same lines in the same batches ----

QList<QByteArray> scriptLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("createdata: cannot read " + path.toStdString());
    // A final newline leaves one empty piece after the split, which is removed. Empty lines in
    // between stay and keep their place in the batches.
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

// A line holding DROP names its table from the 12th character to the one before the last.
bool isMissingTableDrop(RawScript& raw, const QByteArray& line)
{
    if (!line.toUpper().contains("DROP"))
        return false;
    // For "DROP TABLE Table1;" (18 characters) this takes 6 characters from index 11, which gives
    // "Table1". A line of 12 characters or fewer gives an empty name and counts as missing, so it
    // is skipped.
    const QByteArray table = line.mid(11, line.size() - 12);
    return table.isEmpty() || !raw.tableExists(table);
}

CreateDataScript readScript(const QString& scripts, const QString& engineFolder)
{
    CreateDataScript s;
    s.tableLines = scriptLines(scripts + engineFolder + QStringLiteral("/Tables.SQL"));
    for (int j = 1; j <= 6; ++j)
        s.dataScripts << scriptLines(scripts + QStringLiteral("Table%1.SQL").arg(j));
    return s;
}

void runRaw(RawScript& raw, const QString& scripts, const QString& engineFolder, bool reconnectEachTableLine)
{
    // The drop check runs just before each line, so it sees what the earlier lines have already
    // dropped or created.
    for (const QByteArray& line : scriptLines(scripts + engineFolder + QStringLiteral("/Tables.SQL"))) {
        if (isMissingTableDrop(raw, line))
            continue;
        // Skipped drops do not reconnect; each line that is run gets its own fresh connection when
        // the flag is set.
        if (reconnectEachTableLine)
            raw.reconnect();
        raw.execute(line);
    }
    for (int j = 1; j <= 6; ++j) {
        const QList<QByteArray> lines = scriptLines(scripts + QStringLiteral("Table%1.SQL").arg(j));
        // 600 lines make batches of 250, 250 and 100, each in its own transaction. Blank lines are
        // not run but still count towards the 250.
        for (int first = 0; first < lines.size(); first += kBatchSize) {
            const int last = std::min(first + kBatchSize, int(lines.size()));
            raw.begin();
            for (int i = first; i < last; ++i)
                if (!lines[i].trimmed().isEmpty()) // the layer has nothing to run for an empty line either
                    raw.execute(lines[i]);
            raw.commit();
        }
    }
}

} // namespace

uint32_t TimeCreateDataCliRun(const EngineContext& engine)
{
    // The scripts are read in full before TimeCliRun is entered, so reading them is outside its
    // timing.
    return TimeCliRun(engine, readScript(scriptsFolder(), EngineFolderName(engine)));
}

void EnsureTestTables(const EngineContext& engine)
{
    // Remembers the engines built in this process. An engine is added only after its run succeeds,
    // so a run that throws is tried again at the next call.
    static QStringList built;
    if (built.contains(QString::fromStdString(engine.id)))
        return;
    auto raw = OpenRawScript(engine.id, BenchDataFolder() + EngineFolderName(engine));
    if (!raw)
        throw std::runtime_error("no raw script side for " + engine.id);
    runRaw(*raw, scriptsFolder(), EngineFolderName(engine), EngineSlot(engine) == 2);
    built << QString::fromStdString(engine.id);
}

int TestTableRecords(int table)
{
    int records = 0;
    // Counts lines, not statements: a line with INSERT in any letter case adds one, however often
    // the word occurs in it.
    for (const QByteArray& line : scriptLines(scriptsFolder() + QStringLiteral("Table%1.SQL").arg(table)))
        records += line.toUpper().contains("INSERT") ? 1 : 0;
    return records;
}

bool IsCreateDataWorkload(const QString& workload) { return workload == QLatin1String("createdata"); }

uint32_t TimeCreateDataRun(const EngineContext& engine, bool layer)
{
    if (layer)
        return runThroughWindow(engine);
    const QString scripts = scriptsFolder();
    auto raw = OpenRawScript(engine.id, BenchDataFolder() + EngineFolderName(engine));
    if (!raw)
        throw std::runtime_error("createdata: no raw side for " + engine.id);
    const CountedSpan counted;
    // Opening the raw side is left out of the time, but reading the script files is included,
    // because runRaw reads each one as it reaches it.
    const uint32_t start = TickCount();
    runRaw(*raw, scripts, EngineFolderName(engine), EngineSlot(engine) == 2);
    return TickCount() - start;
}
