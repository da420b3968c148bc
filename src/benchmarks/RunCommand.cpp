/*
 * Runs benchmark tests from the command line and turns their outcome into an exit code. The
 * arguments, output files and database folder are checked before the engine is connected. Each
 * chosen test is then checked against its table and run as a job on a worker thread, while the
 * calling thread waits in an event loop that also watches for an interrupt. The job shows its
 * lines, progress and errors through the console host, whose mutex keeps its output in order. The
 * first test that fails ends the run, but the records gathered up to then are still written.
 */
#include "benchmarks/RunCommand.h"

#include "benchmarks/JobBodies.h"
#include "benchmarks/TestChecks.h"
#include "benchmarks/TestTable.h"
#include "db/DatabaseError.h"
#include "engines/BackEnds.h"
#include "engines/EngineBackEnd.h"
#include "engines/EngineDescriptor.h"
#include "engines/EngineOperations.h"
#include "query/Job.h"
#include "query/JobHost.h"
#include "query/QueryThread.h"
#include "query/StatementState.h"
#include "query/Statements.h"
#include "results/RunRecordJson.h"
#include "results/RunRecorder.h"
#include "results/SpanCsv.h"
#include "rtl/Files.h"
#include "rtl/Termination.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <unistd.h>

namespace {

constexpr int kDefaultRecords = 100000;

// The tests in the order they run: in the table's order (the test data first), those that empty their table
// after the others.
std::vector<const TTest*> runOrder()
{
    // Two passes over the table keep its order within each group. The pointers refer to the
    // entries of Tests() itself and are later looked up by address in the set of chosen tests, so
    // Tests() must give the same lasting table on each call.
    std::vector<const TTest*> order;
    for (bool last : {false, true})
        for (const TTest& test : Tests())
            if (test.RunsLast == last)
                order.push_back(&test);
    return order;
}

// The text on lines of the usage's width, each indented to the column of the options' texts.
QString wrapped(const QString& text)
{
    constexpr int kColumns = 100;
    const QString indent(27, u' ');
    QString lines, line;
    for (const QString& word : text.split(u' ')) {
        // A line stays below 100 columns, indent included: after 60 characters of text a word of
        // 11 still fits (27 + 60 + 1 + 11 = 99), while one of 12 starts a new line. A word too
        // long for any line is put on a line of its own, not split.
        if (!line.isEmpty() && indent.size() + line.size() + 1 + word.size() >= kColumns) {
            lines += indent + line + u'\n';
            line.clear();
        }
        if (!line.isEmpty())
            line += u' ';
        line += word;
    }
    return lines + indent + line + u'\n';
}

QString oneLine(QString text);

// Hands what a job shows to the terminal: log lines to standard output (and the --log file), progress and
// errors to standard error. The worker calls it.
class ConsoleHost : public TJobHost {
public:
    // The streams and the file are borrowed and must outlive the host; a null logFile means that
    // no --log was given.
    ConsoleHost(QTextStream& out, QTextStream& err, QFile* logFile) : out_(out), err_(err), logFile_(logFile)
    {
        // Only a terminal can redraw a bar in place with a carriage return; redirected output gets
        // plain lines instead.
        terminal_ = isatty(fileno(stderr)) != 0;
    }
    // Heads the progress and error lines. It is set without the lock, so it must change only
    // between jobs, before the next worker is created.
    QString TestName;

    bool ScriptMode() const override { return false; }
    void LeaveScriptMode() override {}
    // The overrides with empty bodies drop what they are given: test lines, status texts and
    // failure marks reach neither stream.
    void StatementPrepared(const QString&) override {}
    void StatementUnprepared() override {}
    void ClearStatus() override {}
    bool JobRunning() const override { return true; }
    void JobStarting() override {}
    void AddTestLine(const QString&) override {}
    void AddLogLine(const QString& line) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A bar left on the terminal is ended first, or the log line would land on the same row.
        endProgressLine();
        QString text = line;
        // Callers may pass "\r\n" inside a line, as the test header does to get a blank line
        // before it; here it becomes a plain line break for both the terminal and the file.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        out_ << text << '\n';
        out_.flush();
        if (logFile_) {
            logFile_->write(text.toUtf8() + '\n');
            logFile_->flush();
        }
        // Never reset, so a blank line separates the tests of the whole command, not only those of
        // one round.
        hasText_ = true;
    }
    void ShowStatus(const QString&) override {}
    bool LogHasText() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return hasText_;
    }
    void ClearTestLines() override {}
    void ShowTestPage() override {}
    void ResultShown() override {}
    // Only shows the error; the exit code comes from the job's figures once the job has ended.
    void ReportError(const Exception& e) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        endProgressLine();
        err_ << "tarnwick run: " << TestName << ": " << oneLine(e.Message) << '\n';
        err_.flush();
    }
    void MarkFailed() override {}
    void ReportStopped(const QString& line) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        endProgressLine();
        err_ << "tarnwick run: " << TestName << ": " << oneLine(line) << '\n';
        err_.flush();
    }
    void ProgressStart(int total) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        total_ = total;
        // No percentage equals -1, so the first call to Progress is shown even at 0%.
        lastShown_ = -1;
    }
    void Progress(int done) override
    {
        // Without a known total there is nothing to show, and the division below needs a total
        // above zero.
        if (total_ <= 0)
            return;
        // The product is taken in 64 bits because done * 100 would overflow an int from about 21.5
        // million on.
        const int percent = int(qint64(done) * 100 / total_);
        std::lock_guard<std::mutex> lock(mutex_);
        if (terminal_) {
            // Jobs may report far more often than the whole percentage changes; a repeated value
            // writes nothing.
            if (percent == lastShown_)
                return;
            lastShown_ = percent;
            // The bar has 30 places and rounds down: 50% fills 15 and 99% fills 29, so it is full
            // only at 100%.
            const int filled = percent * 30 / 100;
            err_ << '\r' << TestName << " [" << QString(filled, u'#') << QString(30 - filled, u' ') << "] " << percent
                 << '%';
            err_.flush();
            onLine_ = true;
        } else {
            // Plain lines, one per tenth of the work.
            const int tenth = percent / 10 * 10;
            // Here lastShown_ holds the tenth, not the percentage: 30 to 39 all count as 30 and
            // give one line.
            if (tenth == lastShown_)
                return;
            lastShown_ = tenth;
            err_ << TestName << ": " << tenth << "%\n";
            err_.flush();
        }
    }
    // Answers yes without asking, so that a command started by a script never waits for input.
    bool AskAbortScript(const Exception&) override { return true; }

private:
    void endProgressLine()
    {
        // The caller must already hold mutex_; it is not recursive, so taking it here would lock
        // up the thread.
        if (onLine_) {
            err_ << '\n';
            err_.flush();
            onLine_ = false;
        }
    }
    QTextStream& out_;
    QTextStream& err_;
    QFile* logFile_;
    // Guards the streams, the log file and the flags below against calls from different threads.
    std::mutex mutex_;
    bool terminal_ = false;
    // True while a bar stands on the terminal without a line end after it.
    bool onLine_ = false;
    bool hasText_ = false;
    int total_ = 0;
    // The last percentage drawn on a terminal, or the last tenth printed elsewhere; -1 before the
    // first.
    int lastShown_ = -1;
};

// Returns the exit code, so that a check can report and leave in one statement; the usage follows
// the message.
int badArguments(QTextStream& err, const QString& message)
{
    err << "tarnwick run: " << message << '\n' << RunUsage();
    err.flush();
    return 2;
}

// The text on one line: an engine's message may hold line breaks.
QString oneLine(QString text)
{
    // The pair goes first: replacing the line feed alone would leave the carriage return in the
    // text.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(u'\n', u' ');
    return text;
}

// Reports without the usage text. The 1 it returns is the usual exit code, but a caller may drop
// it and set another.
int failure(QTextStream& err, const QString& message)
{
    err << "tarnwick run: " << oneLine(message) << '\n';
    err.flush();
    return 1;
}

bool positive(const QString& text, int& value)
{
    bool ok = false;
    // Text that is no number, or one too large for an int, clears ok. The value is overwritten
    // even then, so callers must not go on with it after a false result.
    value = text.trimmed().toInt(&ok, 10);
    return ok && value >= 1;
}

// Why the output file cannot be written: it names no new file or regular file, or its folder is missing
// or read-only. Empty when it can.
QString outputProblem(const QString& fileName)
{
    const QString problem = OutputPathProblem(fileName);
    if (!problem.isEmpty())
        return problem;
    // The absolute path makes a bare file name stand for the current folder, which is then the one
    // tested.
    const QFileInfo folder(QFileInfo(fileName).absolutePath());
    return folder.isWritable() ? QString() : QStringLiteral("its folder is read-only");
}

bool writeRecords(const QString& fileName, const QByteArray& data, QString& error)
{
    if (WriteWholeFile(fileName, data, error))
        return true;
    // On entry to this line error holds only the reason; the file's name is put in front of it.
    error = QStringLiteral("cannot write %1: %2").arg(fileName, error);
    return false;
}

} // namespace

QString RunUsage()
{
    // The names come from the engine and test tables, so a new entry there appears in the help
    // without a change here.
    QStringList slotNames, engineNames, options, order, adding;
    for (const TEngineDescriptor* engine : EngineDescriptors()) {
        slotNames << QLatin1String(engine->SlotAlias);
        engineNames << QLatin1String(engine->Id);
    }
    QString why;
    for (const TTest& test : Tests()) {
        options << QLatin1String(test.Option);
        // Only these tests heed --records, so the help names them beside that option.
        if (test.Before.Start == TTestStart::AddsRecords)
            adding << QLatin1String(test.Option);
    }
    for (const TTest* test : runOrder()) {
        order << QLatin1String(test->Option);
        // Gives the reader the reason for the order: each test held back to the end is named with
        // the table it empties.
        if (test->RunsLast)
            why += QStringLiteral(": the %1 test empties %2")
                       .arg(QLatin1String(test->Option), QLatin1String(test->Before.Table));
    }
    return QStringLiteral("  tarnwick run --engine E --test T[,T...] [options]\n"
                          "                           runs benchmark tests without a window\n"
                          "    --engine E             %1 (or %2)\n"
                          "    --database DIR         the database folder (default: Data/<engine folder> beside the "
                          "program);\n"
                          "                           a folder holding connection.conf means the remote server it "
                          "names\n"
                          "    --test T,...|all       %3\n")
               .arg(slotNames.join(u'|'), engineNames.join(u'|'), options.join(u','))
           + wrapped(QStringLiteral("(run in the order %1%2)").arg(order.join(QLatin1String(", ")), why))
           + QStringLiteral("    --records N            records to add for %1 (default %2)\n")
                 .arg(adding.join(QLatin1String(" and ")))
                 .arg(kDefaultRecords)
           + QStringLiteral(
               "    --repeat N             runs the tests N times (default 1)\n"
               "    --json FILE            writes the run records of every test into FILE (a JSON array)\n"
               "    --csv FILE             writes the spans of every test into FILE\n"
               "                           (without --json and --csv: one record per test in the Log folder)\n"
               "    --clients N,...        clients: the counts of clients, one run each, in order (default 4)\n"
               "    --duration S           clients: the counted seconds of each run (default 30)\n"
               "    --warmup S             clients: the seconds before them, not counted (default 5)\n"
               "    --workload W           clients: read, read-write or queries (default read)\n"
               "    --log FILE             also writes the log lines into FILE\n"
               "    --yes                  deletes filled test tables for createdata instead of refusing\n"
               "    exit codes: 0 every test ran, 1 a test failed, 2 bad arguments, 130 interrupted\n");
}

// Folder names are appended to appFolder as they stand, so it must end with a separator. The
// application object must exist, since the wait for a job needs an event loop, and interrupts must
// be held before any thread starts, as main does.
int RunRunCommand(const QStringList& args, const QString& appFolder, QTextStream& out, QTextStream& err)
{
    QString engineName, database, jsonFile, csvFile, logName;
    QStringList testNames;
    int records = kDefaultRecords, repeat = 1;
    bool yes = false;
    // Its initial values apply where an option is not given; the usage text spells out those
    // defaults by hand, so the two must be changed together.
    TClientsRequest clients;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--yes")) {
            yes = true;
            continue;
        }
        // Every option that takes a value is listed here. A new one also needs its own branch
        // below, because the final else takes whatever is left as --log.
        static const QStringList withValue = {"--engine",  "--database", "--test",   "--records",
                                              "--repeat",  "--json",     "--csv",    "--log",
                                              "--clients", "--duration", "--warmup", "--workload"};
        if (!withValue.contains(a))
            return badArguments(err, QStringLiteral("unknown argument '%1'").arg(a));
        if (i + 1 >= args.size())
            return badArguments(err, QStringLiteral("%1 needs a value").arg(a));
        // Moves past the value, so that the loop goes on with the next option. An option given
        // twice keeps its last value, except --test, whose names add up.
        const QString v = args[++i];
        if (a == QLatin1String("--engine"))
            engineName = v;
        else if (a == QLatin1String("--database"))
            database = v;
        else if (a == QLatin1String("--test"))
            testNames += v.split(u',', Qt::SkipEmptyParts);
        else if (a == QLatin1String("--records")) {
            if (!positive(v, records))
                return badArguments(err,
                                    QStringLiteral("--records needs a whole number of at least 1, not '%1'").arg(v));
        } else if (a == QLatin1String("--repeat")) {
            if (!positive(v, repeat))
                return badArguments(err,
                                    QStringLiteral("--repeat needs a whole number of at least 1, not '%1'").arg(v));
        } else if (a == QLatin1String("--clients")) {
            // The given counts replace the default instead of joining it.
            clients.Counts.clear();
            for (const QString& n : v.split(u',')) {
                int count = 0;
                // Empty parts are not skipped here, so "4,,8" is refused, whereas --test passes
                // over them.
                if (!positive(n, count) || count > 256)
                    return badArguments(err, QStringLiteral("--clients needs counts from 1 to 256, not '%1'").arg(v));
                clients.Counts.push_back(count);
            }
        } else if (a == QLatin1String("--duration")) {
            if (!positive(v, clients.DurationSeconds))
                return badArguments(err,
                                    QStringLiteral("--duration needs a whole number of at least 1, not '%1'").arg(v));
        } else if (a == QLatin1String("--warmup")) {
            // Zero is a valid warm-up, so positive() does not serve here.
            bool ok = false;
            clients.WarmupSeconds = v.trimmed().toInt(&ok, 10);
            if (!ok || clients.WarmupSeconds < 0)
                return badArguments(err,
                                    QStringLiteral("--warmup needs a whole number of at least 0, not '%1'").arg(v));
        } else if (a == QLatin1String("--workload")) {
            if (v != QLatin1String("read") && v != QLatin1String("read-write") && v != QLatin1String("queries"))
                return badArguments(err,
                                    QStringLiteral("--workload needs read, read-write or queries, not '%1'").arg(v));
            clients.Workload = v;
        } else if (a == QLatin1String("--json"))
            jsonFile = v;
        else if (a == QLatin1String("--csv"))
            csvFile = v;
        else
            logName = v;
    }
    if (engineName.isEmpty())
        return badArguments(err, QStringLiteral("--engine is missing"));
    const TEngineDescriptor* engineNamed = EngineNamed(engineName);
    if (!engineNamed)
        return badArguments(err, QStringLiteral("unknown engine '%1'").arg(engineName));
    // Also met when --test was given only commas, since empty parts are skipped.
    if (testNames.isEmpty())
        return badArguments(err, QStringLiteral("--test is missing"));
    // A set runs a test once per round even if it is named twice or along with "all". The order of
    // the names does not matter; runOrder() decides it.
    std::set<const TTest*> chosen;
    for (const QString& name : testNames) {
        const QString t = name.trimmed();
        if (t.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
            for (const TTest& test : Tests())
                chosen.insert(&test);
            continue;
        }
        const TTest* test = FindTest(t);
        if (!test)
            return badArguments(err, QStringLiteral("unknown test '%1'").arg(name));
        chosen.insert(test);
    }
    // Every output is looked at before any test takes its time: only a new file or a regular one is written.
    for (const QString& file : {jsonFile, csvFile, logName}) {
        const QString problem = file.isEmpty() ? QString() : outputProblem(file);
        if (!problem.isEmpty())
            return badArguments(err, QStringLiteral("cannot write %1: %2").arg(file, problem));
    }

    std::unique_ptr<QFile> logFile;
    if (!logName.isEmpty()) {
        logFile = std::make_unique<QFile>(logName);
        QString problem;
        // Opened before the engine is connected, so that a bad log file costs no test time;
        // appending keeps the text of earlier runs.
        if (!OpenOutputFile(*logFile, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text, problem))
            return badArguments(err, QStringLiteral("cannot write %1: %2").arg(logName, problem));
    }

    // Created before the database folder is settled, because the default folder is named after the
    // engine.
    std::unique_ptr<TEngineBackEnd> engine = CreateBackEnd(QLatin1String(engineNamed->Slot));
    if (database.isEmpty())
        database = QStringLiteral("%1Data/%2").arg(appFolder, engine->EngineName);
    database = QDir(database).absolutePath();
    // mkpath also succeeds for a folder that already exists, so the write check is what tells
    // whether it can be used.
    if (!QDir().mkpath(database) || !QFileInfo(database).isWritable())
        return badArguments(err, QStringLiteral("cannot make or write the database folder %1").arg(database));

    try {
        engine->Connect(database);
    } catch (const Exception& e) {
        // A failed connection counts as a failure of the work, so it returns 1 and prints no
        // usage.
        return failure(err, QStringLiteral("cannot connect to %1: %2").arg(engine->ConnectTarget(database), e.Message));
    }

    ConsoleHost host(out, err, logFile.get());
    // The lambda refers to host, which is destroyed before the engine pointer; the explicit reset
    // at the end closes the engine while host still exists.
    engine->SetScriptErrorQuestion([&host](const Exception& e) { return host.AskAbortScript(e); });
    TEngineOperations ops;
    ops.CurrentEngine = engine.get();
    TStatementState state;
    TStatements statements(state, ops, host);

    // Messages about records that could not be kept are collected and printed after the tests,
    // where they cannot break into a progress bar.
    QStringList recordFailures;
    TRunRecorder recorder([&recordFailures](const QString& message) { recordFailures << message; });
    // With --json or --csv the records are gathered into those files; the job writes its own beside them
    // into a folder that goes with the command.
    QTemporaryDir scratch;
    const bool gather = !jsonFile.isEmpty() || !csvFile.isEmpty();
    const QString logFolder = gather ? scratch.path() : appFolder + QStringLiteral("Log");
    if (!gather)
        QDir().mkpath(logFolder);
    std::vector<TRunRecord> gathered;

    int status = 0;
    // Any status but 0 ends both loops, so a failure in the first round leaves the later rounds
    // out.
    for (int round = 0; round < repeat && status == 0; ++round) {
        for (const TTest* chosenTest : runOrder()) {
            if (status != 0)
                break;
            if (!chosen.count(chosenTest))
                continue;
            // Catches an interrupt that arrived between two tests, when no job is there to be
            // stopped.
            if (InterruptArrived()) {
                status = 130;
                break;
            }
            const TTest& test = *chosenTest;
            host.TestName = QLatin1String(test.Option);
            const QString table = QLatin1String(test.Before.Table);
            TTestCheck check;
            try {
                // Checked again for each test and round, so the answer reflects what the tests
                // before it did to the tables.
                check = CheckTest(test, ops);
            } catch (const Exception& e) {
                // A check that throws is treated as a missing table, with the error's text shown
                // in the message.
                check.State = TTestCheck::TableMissing;
                check.Error = e.Message;
            }
            if (check.State == TTestCheck::TablesFilled && !yes) {
                failure(err, QStringLiteral("test tables have already been created in %1; give --yes to delete them "
                                            "and create new ones")
                                 .arg(database));
                // Set by hand to 2, since the cure is another argument; the 1 that failure()
                // returns is dropped.
                status = 2;
                break;
            }
            if (check.State == TTestCheck::TableMissing) {
                status = failure(err, QStringLiteral("%1: %2 does not exist; run createdata first (%3)")
                                          .arg(host.TestName, table, check.Error));
                break;
            }
            if (check.State == TTestCheck::TableEmpty) {
                status = failure(
                    err,
                    QStringLiteral("%1: %2 does not have any records; run createdata first").arg(host.TestName, table));
                break;
            }
            // The test data keep no count; a test that adds records adds as many as --records says.
            int recordCount = 0;
            // Tests of any other kind keep the count 0. A test that adds records takes the number
            // asked for, and one that reads takes the number the check found.
            if (test.Before.Start == TTestStart::AddsRecords)
                recordCount = records;
            else if (test.Before.Start == TTestStart::ReadsTable)
                recordCount = check.Count;
            // Applied before each job, so that the setting of the previous test does not carry
            // over.
            ops.ApplyRequestLive(test.Before.RequestLive);

            TJobParams params;
            params.TestName = QLatin1String(test.Title);
            params.RecordCount = recordCount;
            params.ScriptsFolder = appFolder + QStringLiteral("SQL/AppScripts/");
            params.EngineFolderName = engine->EngineName;
            params.EngineTitle = engine->Title();
            params.Recorder = &recorder;
            params.LogFolder = logFolder;
            params.Clients = clients;
            // Remembered to tell whether the job leaves a record of its own. Without the
            // comparison, a job that ended without one would have the previous test's record
            // gathered a second time.
            const QString lastId = recorder.LastRecord().run.id;
            TJobFigures figures;
            QEventLoop loop;
            TQueryThread* thread = nullptr;
            // Ctrl+C stops the test as the Stop command does, repeated while the job runs: a stop that landed
            // between two engine calls is taken up by the next.
            QTimer watch;
            watch.setInterval(100);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                // The done callback sets thread to null, so a later tick leaves the finished job
                // alone.
                if (thread && InterruptArrived())
                    thread->Run().RequestStop();
            });
            watch.start();
            const TQueryJob job = test.Id;
            thread = new TQueryThread(
                std::make_unique<TJob>(host, statements, params), job, [job](TJob& run) { RunJobBody(job, run); },
                &loop,
                [&](TQueryThread* done) {
                    // The figures are copied while the thread and its job still exist; after the
                    // loop ends only this copy is used.
                    figures = done->Run().Figures();
                    thread = nullptr;
                    loop.quit();
                });
            // Blocks until the done callback quits the loop, and also lets the timer tick. A quit
            // made before this call would be lost and the wait would not end, so the callback must
            // arrive through the loop.
            loop.exec();
            watch.stop();
            if (recorder.LastRecord().run.id != lastId)
                gathered.push_back(recorder.LastRecord());
            // An interrupt outranks a failure: a test that was stopped and also failed gives 130.
            // So does a signal that came just as the test finished.
            if (figures.Stopped || InterruptArrived())
                status = 130;
            else if (figures.Failed)
                status = 1;
        }
    }

    // These messages leave the exit code as it is.
    for (const QString& message : recordFailures)
        err << "tarnwick run: " << message << '\n';
    if (gather) {
        QString error;
        if (!jsonFile.isEmpty()) {
            QJsonArray array;
            for (const TRunRecord& r : gathered)
                array.append(RunRecordToJson(r));
            // Written even after a failed or interrupted run, with whatever was gathered, or an
            // empty array. A write failure sets the code only if the tests went well.
            if (!writeRecords(jsonFile, QJsonDocument(array).toJson(QJsonDocument::Indented), error) && status == 0)
                status = failure(err, error);
        }
        if (!csvFile.isEmpty()) {
            QString csv;
            for (size_t i = 0; i < gathered.size(); ++i) {
                QString part = SpansCsv(gathered[i]);
                // Each part begins with its own header, so from the second on the text up to the
                // first line end is cut. A part without a line end stays whole: indexOf gives -1,
                // and mid(0) takes everything.
                if (i > 0)
                    part = part.mid(part.indexOf(u'\n') + 1); // one header line for the whole file
                csv += part;
            }
            // With no record gathered, the file still gets the header line, so that its columns
            // can be read.
            if (csv.isEmpty())
                csv = SpanCsvColumns().join(u',') + QStringLiteral("\r\n");
            if (!writeRecords(csvFile, csv.toUtf8(), error) && status == 0)
                status = failure(err, error);
        }
    }
    err.flush();
    out.flush();
    // Closing the back-end stops a private server it started.
    engine.reset();
    return status;
}
