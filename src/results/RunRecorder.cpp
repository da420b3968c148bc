/*
 * Gathers one run's spans in memory and turns them into a finished record when the run ends.
 * BeginRun clears what the run before left and opens the recorder; until EndRun closes it, the
 * setters fill in the settings and each span refers to its step by an index into steps_. EndRun
 * resolves the indexes to names, takes the figures from RunStatistics, keeps the result in last_,
 * hands it to ended_ and only then writes the files. The members carry no lock, so calls must not
 * overlap across threads.
 */
#include "results/RunRecorder.h"

#include "results/MachineInfo.h"
#include "results/RunRecordJson.h"
#include "results/SpanCsv.h"
#include "results/StepStatistics.h"
#include "results/StoredRuns.h"
#include "rtl/VersionInfo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>

namespace {

// Room for the spans of most runs (25 queries of eleven spans, 400 batches), so that adding one does
// not grow the list while the test runs.
constexpr size_t kReservedSpans = 512;

} // namespace

void TRunRecorder::BeginRun(const QString& test, const QJsonObject& parameters)
{
    run_ = TRunInfo();
    run_.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    run_.start = QDateTime::currentDateTimeUtc();
    run_.programVersion = ProgramVersion();
    run_.test = test;
    run_.parameters = parameters;
    engine_ = TEngineSettings();
    clients_.reset();
    steps_.clear();
    spans_.clear();
    spans_.reserve(kReservedSpans);
    running_ = true;
}

void TRunRecorder::SetParameter(const QString& name, const QJsonValue& value)
{
    if (running_)
        run_.parameters.insert(name, value);
}

void TRunRecorder::SetEngine(const TEngineSettings& engine)
{
    if (running_)
        engine_ = engine;
}

void TRunRecorder::SetClients(TClientsRecord clients)
{
    if (running_)
        clients_ = std::move(clients);
}

// The linear search behind stepIndex, for a step that is not the last one added. Steps A, B and
// then A again give 0, 1 and 0. An index holds until the run ends, because steps_ only grows in
// between.
uint32_t TRunRecorder::findStep(const QString& step)
{
    const auto it = std::find(steps_.begin(), steps_.end(), step);
    if (it != steps_.end())
        return uint32_t(it - steps_.begin());
    steps_.push_back(step);
    return uint32_t(steps_.size() - 1);
}

QString TRunRecorder::EndRun(const QString& folder, bool completed)
{
    if (!running_)
        return QString();
    // Cleared before the callback, so that spans added from ending_ are dropped and a nested
    // EndRun returns at once.
    running_ = false;
    if (ending_)
        ending_();
    // Started after ending_, whose time is therefore not counted; the time of ended_ is.
    // LastEndMs() still gives the earlier run's figure while ended_ runs, as the destructor sets
    // it on return.
    QElapsedTimer timer;
    timer.start();
    // The time taken is noted whichever way the run ends.
    struct Took {
        QElapsedTimer& timer;
        double& ms;
        ~Took() { ms = double(timer.nsecsElapsed()) / 1e6; }
    } took{timer, lastEndMs_};
    TRunRecord r;
    r.run = std::move(run_);
    r.run.end = QDateTime::currentDateTimeUtc();
    r.run.completed = completed;
    r.engine = std::move(engine_);
    // The file system of a remote server's database is the server's, not that of the folder here.
    r.machine = ReadMachineInfo(r.engine.connection == RemoteServerConnection() ? QString() : r.engine.folder);
    r.spans.reserve(spans_.size());
    // Has to come before steps_ is cleared: a span holds only the index of its step.
    for (const Span& s : spans_)
        r.spans.push_back({steps_[s.step], s.kind, s.index, double(s.us) / 1000.0, s.records});
    r.steps = RunStatistics(r.spans);
    r.clients = std::move(clients_);
    // An optional that was moved from still holds a value, so it is emptied explicitly.
    clients_.reset();
    spans_.clear();
    steps_.clear();
    // Stored before any file is touched, so LastRecord() is right even when writing fails.
    last_ = std::move(r);
    if (ended_)
        ended_(last_);

    QString fileName;
    QString error;
    if (!QDir().mkpath(folder)) {
        reportOnce(folder, QStringLiteral("the folder cannot be made"));
        return QString();
    }
    QString base = QDir(folder).filePath(RunFileBaseName(last_));
    // Two runs that start in the same millisecond keep their own files.
    for (int n = 2; QFileInfo::exists(base + QStringLiteral(".json")); ++n)
        base = QDir(folder).filePath(RunFileBaseName(last_)) + QStringLiteral("-%1").arg(n);
    fileName = base + QStringLiteral(".json");
    if (!WriteRunRecord(fileName, last_, error) || !WriteSpansCsv(RunCsvFileName(fileName), last_, error)) {
        reportOnce(folder, error);
        return QString();
    }
    reported_ = false;
    return fileName;
}

// Only the latest folder is remembered: failures in A, A, B and A again report all but the second.
void TRunRecorder::reportOnce(const QString& folder, const QString& reason)
{
    if (reported_ && reportedFolder_ == folder)
        return;
    reported_ = true;
    reportedFolder_ = folder;
    if (report_)
        report_(QStringLiteral("The run's record cannot be written to %1: %2.")
                    .arg(QDir::toNativeSeparators(folder), reason));
}
