#pragma once
// Collects the timed spans of one run while it runs and writes its record when it has ended: the JSON
// record and the CSV of its spans, into the Log folder. Adding a span costs a vector push and nothing else
// (no file, no engine, no clock is touched before the run ends), so the timings stay as they were.
//
// A job calls, on its own thread:
//   BeginRun(test, parameters)          before its first timed span
//   SetEngine(back-end's EngineSettings) any time outside the timed spans
//   AddSpan(step, kind, index, length, records) after each timed span, with the length it already measured
//   EndRun(log folder, completed)       after its last timed span
// A span's length comes from the microsecond clock (MicroCount, read beside the millisecond tick count at
// each end of the span) and is kept in microseconds; the record gives it in milliseconds with three
// decimals, so a span of 137 microseconds is 0.137 there and not the 0 or 1 of the tick count.
// A folder that cannot be written is reported once through the failure report (on the thread that ends
// the run) and never raises: the test, its log and its pane go on as they were.
#include "results/RunRecord.h"

#include <QJsonValue>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class TRunRecorder {
public:
    using TFailureReport = std::function<void(const QString& message)>;
    using TEndedReport = std::function<void(const TRunRecord& record)>;
    using TEndingReport = std::function<void()>;

    explicit TRunRecorder(TFailureReport report = {}) : report_(std::move(report)) {}
    void SetFailureReport(TFailureReport report) { report_ = std::move(report); }
    // Called with every record a run ends with (on the thread that ends it), whether or not its files
    // could be written: a job that ends several runs hands each one over.
    void SetEndedReport(TEndedReport ended) { ended_ = std::move(ended); }
    // Called as a run starts to end, before its record is built and written (on the thread that ends
    // it): the point where the run's own work is done.
    void SetEndingReport(TEndingReport ending) { ending_ = std::move(ending); }

    // Starts a new run (a run left open is dropped): its id and start time are taken now.
    void BeginRun(const QString& test, const QJsonObject& parameters = {});
    void SetParameter(const QString& name, const QJsonValue& value);
    void SetEngine(const TEngineSettings& engine);
    // The figures of a run of the Concurrent Clients Test, kept in the record beside its spans.
    void SetClients(TClientsRecord clients);
    void AddSpan(const QString& step, TSpanKind kind, int index, std::chrono::microseconds length, int64_t records = 0)
    {
        if (!running_)
            return;
        spans_.push_back({stepIndex(step), kind, index, length.count(), records});
    }
    // A span of whole milliseconds.
    void AddSpan(const QString& step, TSpanKind kind, int index, uint32_t ms, int64_t records = 0)
    {
        AddSpan(step, kind, index, std::chrono::milliseconds(ms), records);
    }
    // Ends the run: takes the end time, builds the record (statistics, machine) and writes the JSON record
    // and the CSV beside it into folder. Returns the JSON file written, or empty text when none was (no
    // run, or the folder cannot be written).
    QString EndRun(const QString& folder, bool completed = true);

    bool Running() const { return running_; }
    // The record of the run ended last.
    const TRunRecord& LastRecord() const { return last_; }
    // What ending the run last took, in ms: the statistics, the machine and both files.
    double LastEndMs() const { return lastEndMs_; }

private:
    struct Span {
        uint32_t step;
        TSpanKind kind;
        int index;
        int64_t us;
        int64_t records;
    };

    uint32_t stepIndex(const QString& step)
    {
        // A step's spans come one after another: the last step is the one asked for nearly always.
        if (!steps_.empty() && steps_.back() == step)
            return uint32_t(steps_.size() - 1);
        return findStep(step);
    }
    uint32_t findStep(const QString& step);
    void reportOnce(const QString& folder, const QString& reason);

    TFailureReport report_;
    TEndedReport ended_;
    TEndingReport ending_;
    bool running_ = false;
    TRunInfo run_;
    TEngineSettings engine_;
    std::optional<TClientsRecord> clients_;
    std::vector<QString> steps_;
    std::vector<Span> spans_;
    TRunRecord last_;
    double lastEndMs_ = 0;
    // The folder whose failure was reported; a write that succeeds clears it.
    bool reported_ = false;
    QString reportedFolder_;
};
