#pragma once
// One run of a job: the host it reports to, the engine and the statement operations it works with, what the
// command that started it handed over, and the figures it leaves.
#include "engines/EngineSettings.h"
#include "results/RunRecord.h"
#include "rtl/Exceptions.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

class TJobHost;
class TRunRecorder;
class TStatements;
class TEngineOperations;
struct TStatementState;

// What a job raises between engine calls once a stop was asked.
class EJobStopped : public Exception {
public:
    EJobStopped() : Exception(QStringLiteral("Stopped by the user.")) {}
};

// What the Concurrent Clients Test is asked to run: one run per count of clients, in the order given.
struct TClientsRequest {
    std::vector<int> Counts{4};
    int DurationSeconds = 30;
    int WarmupSeconds = 5;                     // before the counted time, not counted
    QString Workload = QStringLiteral("read"); // "read", "read-write" or "queries"
    int BusyTimeoutMs = 5000;                  // how long an SQLite client waits for another's lock
    // When the clients start work (their warm-up, then the counted time): invalid for as soon as they are
    // connected, or a time in UTC that several processes were given, so that their counted times begin
    // together.
    QDateTime StartAt;
    QString Tag; // the name the records are given to be merged by; empty for none
    // An open loop: transactions per second of all clients together (0 for a closed loop), and the
    // latency limit in ms beyond which a late transaction is skipped (0 for none).
    double RatePerSecond = 0;
    int LatencyLimitMs = 0;
};

// What the command hands to the job when it starts it.
struct TJobParams {
    QString TestName;
    int RecordCount = 0;      // the records to add, or the count of the table the job works on
    QString ScriptsFolder;    // the program's scripts and query files; ends with a separator
    QString EngineFolderName; // "DBISAM", "Paradox" or "Advantage"
    QString EngineTitle;
    // Where the run's record goes: the recorder that collects its spans and the folder it writes into.
    // Without a recorder or a folder the job writes no record.
    TRunRecorder* Recorder = nullptr;
    QString LogFolder;
    TClientsRequest Clients;
};

// What a job leaves: its times and count (as the status bar shows them), whether it failed and why, and
// whether a result is open.
struct TJobFigures {
    int ExecTime = 0;
    int PrepareTime = 0;
    int RecordCount = 0;
    bool Failed = false;
    QString ErrorText;
    bool ResultOpen = false;
    bool Stopped = false; // ended by a stop request
};

class TJob {
public:
    TJob(TJobHost& host, TStatements& statements, TJobParams params);

    TJobHost& Host;
    TStatements& Statements;
    TEngineOperations& Engine;
    TStatementState& State;
    const TJobParams Params;

    // Asks the job to end as soon as it can: the engine call in flight is interrupted and the body stops
    // before its next one. Callable from any thread while the job runs. A request that came just before an
    // engine call began may go unseen by the engine: calling again (every fraction of a second until the
    // job ends) interrupts that call too. Once the body has taken up the stop, calls do nothing more.
    void RequestStop();
    bool StopRequested() const { return stop_.load(std::memory_order_relaxed); }
    // Raises EJobStopped once a stop was asked; the bodies call it between engine calls.
    void CheckStop() const
    {
        if (StopRequested())
            throw EJobStopped();
    }
    // After a stop ended the body's work: closes the main query's result and lets the engine forget the
    // interruption, so that the rollback and the clean-up after it run. Nothing when no stop was asked.
    void SettleStop();
    // When the body has returned: no interruption reaches the engine any more and none is left pending for
    // the next job. Nothing when no stop was asked.
    void EndStop();

    // Records in the batches the job has committed; jobs that commit no batches leave it at -1.
    int CommittedRecords = -1;
    // The line a stopped job ends with: "Stopped by the user." and, for a job that commits batches, the
    // records they hold.
    QString StopLine() const;
    // The closing line of a failed body: the stop line, or "The query was interrupted by an execution error."
    QString FailureLine() const;

    // Reports the error that ended the job to the host; an abort is never reported. Once a stop was asked,
    // whatever ended the body is reported as the stop.
    void ReportError(const Exception& e);
    // Reports the exception being handled (inside a catch block).
    void ReportCurrentError();

    bool Stopped() const { return stopped_; } // a stop ended the job (it was reported)
    TJobFigures Figures() const;

    // The run's record. BeginRecord comes after the job's log header (it also reads the engine's settings,
    // outside any timed span; a failure there never fails the job), RecordSpan after each timed span with
    // its length from the microsecond clock (read beside the millisecond one the job prints from) and its
    // records, EndRecord after the last timed span: it writes the record, marked completed unless the job
    // failed. Without a recorder they do nothing.
    void BeginRecord(const QString& test, const QJsonObject& parameters = {});
    // The engine's settings as the job read them first: its log header and its record show the same, and
    // the engine is asked once. When they could not be read, they are empty and the problem holds the
    // engine's message (empty for a failure without one).
    const TEngineSettings& EngineSettings();
    const QString& EngineSettingsProblem()
    {
        EngineSettings();
        return settingsProblem_;
    }
    void SetRecordParameter(const QString& name, const QJsonValue& value);
    void SetRecordClients(TClientsRecord clients);
    void RecordSpan(const QString& step, TSpanKind kind, int index, std::chrono::microseconds length,
                    int64_t records = 0);
    void EndRecord();

private:
    std::atomic<bool> stop_{false};
    std::mutex stopLock_;      // orders the interruptions against the settling of the stop
    bool stopSettled_ = false; // under stopLock_: no interruption may reach the engine any more
    bool stopped_ = false;
    bool failed_ = false;
    QString errorText_;
    std::optional<TEngineSettings> settings_;
    QString settingsProblem_;
};
