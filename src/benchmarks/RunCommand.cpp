#include "benchmarks/RunCommand.h"

#include "benchmarks/TestJobs.h"
#include "db/DatabaseError.h"
#include "engines/BackEnds.h"
#include "engines/EngineBackEnd.h"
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
#include <unistd.h>

namespace {

constexpr int kDefaultRecords = 100000;

struct TestKind {
    const char* option;
    TQueryJob job;
    const char* title;
    bool requestLive;
};

// In the order the tests run: the test data first.
const TestKind kTests[] = {
    {"createdata", qjCreateTestData, "Create Test Data", false},
    {"querytest", qjQueryTest, "Query Performance Test", true},
    {"append", qjAppendTest, "Live Append Test", true},
    {"insert", qjInsertTest, "SQL Insert Test", false},
    {"update", qjUpdateTest, "SQL Update Test", false},
    {"traversal", qjPlainTraversal, "Plain Traversal Test", true},
    {"exttraversal", qjExtTraversal, "Extended Traversal Test", true},
    // Last: it empties ATable, which the traversals need filled.
    {"delete", qjDeleteTest, "SQL Delete Test", false},
};

QString engineEntry(const QString& name)
{
    const QString n = name.toLower();
    if (n == QLatin1String("dbisam") || n == QLatin1String("sqlite"))
        return QStringLiteral("DBISAM V2");
    if (n == QLatin1String("bde") || n == QLatin1String("firebird"))
        return QStringLiteral("BDE/Paradox");
    if (n == QLatin1String("advantage") || n == QLatin1String("postgres"))
        return QStringLiteral("Advantage 5.7");
    return QString();
}

QString oneLine(QString text);

// Hands what a job shows to the terminal: log lines to standard output (and the --log file), progress and
// errors to standard error. The worker calls it.
class ConsoleHost : public TJobHost {
public:
    ConsoleHost(QTextStream& out, QTextStream& err, QFile* logFile) : out_(out), err_(err), logFile_(logFile)
    {
        terminal_ = isatty(fileno(stderr)) != 0;
    }
    QString TestName;

    bool ScriptMode() const override { return false; }
    void LeaveScriptMode() override {}
    void StatementPrepared(const QString&) override {}
    void StatementUnprepared() override {}
    void ClearStatus() override {}
    bool JobRunning() const override { return true; }
    void JobStarting() override {}
    void AddTestLine(const QString&) override {}
    void AddLogLine(const QString& line) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        endProgressLine();
        QString text = line;
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        out_ << text << '\n';
        out_.flush();
        if (logFile_) {
            logFile_->write(text.toUtf8() + '\n');
            logFile_->flush();
        }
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
        lastShown_ = -1;
    }
    void Progress(int done) override
    {
        if (total_ <= 0)
            return;
        const int percent = int(qint64(done) * 100 / total_);
        std::lock_guard<std::mutex> lock(mutex_);
        if (terminal_) {
            if (percent == lastShown_)
                return;
            lastShown_ = percent;
            const int filled = percent * 30 / 100;
            err_ << '\r' << TestName << " [" << QString(filled, u'#') << QString(30 - filled, u' ') << "] " << percent
                 << '%';
            err_.flush();
            onLine_ = true;
        } else {
            // Plain lines, one per tenth of the work.
            const int tenth = percent / 10 * 10;
            if (tenth == lastShown_)
                return;
            lastShown_ = tenth;
            err_ << TestName << ": " << tenth << "%\n";
            err_.flush();
        }
    }
    bool AskAbortScript(const Exception&) override { return true; }

private:
    void endProgressLine()
    {
        if (onLine_) {
            err_ << '\n';
            err_.flush();
            onLine_ = false;
        }
    }
    QTextStream& out_;
    QTextStream& err_;
    QFile* logFile_;
    std::mutex mutex_;
    bool terminal_ = false;
    bool onLine_ = false;
    bool hasText_ = false;
    int total_ = 0;
    int lastShown_ = -1;
};

int badArguments(QTextStream& err, const QString& message)
{
    err << "tarnwick run: " << message << '\n' << RunUsage();
    err.flush();
    return 2;
}

// The text on one line: an engine's message may hold line breaks.
QString oneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(u'\n', u' ');
    return text;
}

int failure(QTextStream& err, const QString& message)
{
    err << "tarnwick run: " << oneLine(message) << '\n';
    err.flush();
    return 1;
}

bool positive(const QString& text, int& value)
{
    bool ok = false;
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
    const QFileInfo folder(QFileInfo(fileName).absolutePath());
    return folder.isWritable() ? QString() : QStringLiteral("its folder is read-only");
}

bool writeRecords(const QString& fileName, const QByteArray& data, QString& error)
{
    if (WriteWholeFile(fileName, data, error))
        return true;
    error = QStringLiteral("cannot write %1: %2").arg(fileName, error);
    return false;
}

} // namespace

QString RunUsage()
{
    return QStringLiteral(
        "  tarnwick run --engine E --test T[,T...] [options]\n"
        "                           runs benchmark tests without a window\n"
        "    --engine E             dbisam|bde|advantage (or sqlite|firebird|postgres)\n"
        "    --database DIR         the database folder (default: Data/<engine folder> beside the program);\n"
        "                           a folder holding connection.conf means the remote server it names\n"
        "    --test T,...|all       createdata,querytest,append,insert,update,delete,traversal,exttraversal\n"
        "                           (run in the order createdata, querytest, append, insert, update,\n"
        "                           traversal, exttraversal, delete: the delete test empties ATable)\n"
        "    --records N            records to add for append and insert (default 100000)\n"
        "    --repeat N             runs the tests N times (default 1)\n"
        "    --json FILE            writes the run records of every test into FILE (a JSON array)\n"
        "    --csv FILE             writes the spans of every test into FILE\n"
        "                           (without --json and --csv: one record per test in the Log folder)\n"
        "    --log FILE             also writes the log lines into FILE\n"
        "    --yes                  deletes filled test tables for createdata instead of refusing\n"
        "    exit codes: 0 every test ran, 1 a test failed, 2 bad arguments, 130 interrupted\n");
}

int RunRunCommand(const QStringList& args, const QString& appFolder, QTextStream& out, QTextStream& err)
{
    QString engineName, database, jsonFile, csvFile, logName;
    QStringList testNames;
    int records = kDefaultRecords, repeat = 1;
    bool yes = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--yes")) {
            yes = true;
            continue;
        }
        static const QStringList withValue = {"--engine", "--database", "--test", "--records",
                                              "--repeat", "--json",     "--csv",  "--log"};
        if (!withValue.contains(a))
            return badArguments(err, QStringLiteral("unknown argument '%1'").arg(a));
        if (i + 1 >= args.size())
            return badArguments(err, QStringLiteral("%1 needs a value").arg(a));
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
        } else if (a == QLatin1String("--json"))
            jsonFile = v;
        else if (a == QLatin1String("--csv"))
            csvFile = v;
        else
            logName = v;
    }
    if (engineName.isEmpty())
        return badArguments(err, QStringLiteral("--engine is missing"));
    const QString entry = engineEntry(engineName);
    if (entry.isEmpty())
        return badArguments(err, QStringLiteral("unknown engine '%1'").arg(engineName));
    if (testNames.isEmpty())
        return badArguments(err, QStringLiteral("--test is missing"));
    bool chosen[std::size(kTests)] = {};
    for (const QString& name : testNames) {
        const QString t = name.trimmed().toLower();
        if (t == QLatin1String("all")) {
            for (bool& c : chosen)
                c = true;
            continue;
        }
        bool found = false;
        for (size_t k = 0; k < std::size(kTests); ++k)
            if (t == QLatin1String(kTests[k].option))
                chosen[k] = found = true;
        if (!found)
            return badArguments(err, QStringLiteral("unknown test '%1'").arg(name));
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
        if (!OpenOutputFile(*logFile, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text, problem))
            return badArguments(err, QStringLiteral("cannot write %1: %2").arg(logName, problem));
    }

    std::unique_ptr<TEngineBackEnd> engine = CreateBackEnd(entry);
    if (database.isEmpty())
        database = QStringLiteral("%1Data/%2").arg(appFolder, engine->EngineName);
    database = QDir(database).absolutePath();
    if (!QDir().mkpath(database) || !QFileInfo(database).isWritable())
        return badArguments(err, QStringLiteral("cannot make or write the database folder %1").arg(database));

    try {
        engine->Connect(database);
    } catch (const Exception& e) {
        return failure(err, QStringLiteral("cannot connect to %1: %2").arg(engine->ConnectTarget(database), e.Message));
    }

    ConsoleHost host(out, err, logFile.get());
    engine->SetScriptErrorQuestion([&host](const Exception& e) { return host.AskAbortScript(e); });
    TEngineOperations ops;
    ops.CurrentEngine = engine.get();
    TStatementState state;
    TStatements statements(state, ops, host);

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
    for (int round = 0; round < repeat && status == 0; ++round) {
        for (size_t k = 0; k < std::size(kTests) && status == 0; ++k) {
            if (!chosen[k])
                continue;
            if (InterruptArrived()) {
                status = 130;
                break;
            }
            const TestKind& test = kTests[k];
            host.TestName = QString::fromLatin1(test.option);
            int recordCount = 0;
            try {
                if (test.job == qjCreateTestData) {
                    int lastCount = 0;
                    if (ops.TestTablesFilled(lastCount) && !yes) {
                        status = failure(err, QStringLiteral("test tables have already been created in %1; give "
                                                             "--yes to delete them and create new ones")
                                                  .arg(database));
                        status = 2;
                        break;
                    }
                } else if (test.job == qjAppendTest || test.job == qjInsertTest) {
                    ops.TableRecordCount(QStringLiteral("ATable"));
                    recordCount = records;
                } else {
                    const QString table = test.job == qjQueryTest ? QStringLiteral("Table1") : QStringLiteral("ATable");
                    recordCount = ops.TableRecordCount(table);
                    if (recordCount == 0) {
                        status = failure(err, QStringLiteral("%1: %2 does not have any records; run createdata first")
                                                  .arg(host.TestName, table));
                        break;
                    }
                }
            } catch (const Exception& e) {
                const QString table = test.job == qjQueryTest ? QStringLiteral("Table1") : QStringLiteral("ATable");
                status = failure(err, QStringLiteral("%1: %2 does not exist; run createdata first (%3)")
                                          .arg(host.TestName, table, e.Message));
                break;
            }
            ops.ApplyRequestLive(test.requestLive);

            TJobParams params;
            params.TestName = QString::fromLatin1(test.title);
            params.RecordCount = recordCount;
            params.ScriptsFolder = appFolder + QStringLiteral("SQL/AppScripts/");
            params.EngineFolderName = engine->EngineName;
            params.EngineTitle = engine->Title();
            params.Recorder = &recorder;
            params.LogFolder = logFolder;
            const QString lastId = recorder.LastRecord().run.id;
            TJobFigures figures;
            QEventLoop loop;
            TQueryThread* thread = nullptr;
            // Ctrl+C stops the test as the Stop command does, repeated while the job runs: a stop that landed
            // between two engine calls is taken up by the next.
            QTimer watch;
            watch.setInterval(100);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (thread && InterruptArrived())
                    thread->Run().RequestStop();
            });
            watch.start();
            const TQueryJob job = test.job;
            thread = new TQueryThread(
                std::make_unique<TJob>(host, statements, params), job, [job](TJob& run) { RunJobBody(job, run); },
                &loop,
                [&](TQueryThread* done) {
                    figures = done->Run().Figures();
                    thread = nullptr;
                    loop.quit();
                });
            loop.exec();
            watch.stop();
            if (recorder.LastRecord().run.id != lastId)
                gathered.push_back(recorder.LastRecord());
            if (figures.Stopped || InterruptArrived())
                status = 130;
            else if (figures.Failed)
                status = 1;
        }
    }

    for (const QString& message : recordFailures)
        err << "tarnwick run: " << message << '\n';
    if (gather) {
        QString error;
        if (!jsonFile.isEmpty()) {
            QJsonArray array;
            for (const TRunRecord& r : gathered)
                array.append(RunRecordToJson(r));
            if (!writeRecords(jsonFile, QJsonDocument(array).toJson(QJsonDocument::Indented), error) && status == 0)
                status = failure(err, error);
        }
        if (!csvFile.isEmpty()) {
            QString csv;
            for (size_t i = 0; i < gathered.size(); ++i) {
                QString part = SpansCsv(gathered[i]);
                if (i > 0)
                    part = part.mid(part.indexOf(u'\n') + 1); // one header line for the whole file
                csv += part;
            }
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
