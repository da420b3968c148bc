#pragma once
// One run of a job: the host it reports to, the engine and the statement operations it works with, what the
// command that started it handed over, and the figures it leaves.
#include "results/RunRecord.h"

#include <QJsonObject>
#include <QString>
#include <cstdint>

class TJobHost;
class TRunRecorder;
class TStatements;
class TEngineOperations;
struct TStatementState;
class Exception;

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
};

class TJob {
public:
    TJob(TJobHost& host, TStatements& statements, TJobParams params);

    TJobHost& Host;
    TStatements& Statements;
    TEngineOperations& Engine;
    TStatementState& State;
    const TJobParams Params;

    // Reports the error that ended the job to the host; an abort is never reported.
    void ReportError(const Exception& e);
    // Reports the exception being handled (inside a catch block).
    void ReportCurrentError();

    TJobFigures Figures() const;

    // The run's record. BeginRecord comes after the job's log header (it also reads the engine's settings,
    // outside any timed span; a failure there never fails the job), RecordSpan after each timed span with
    // the figures the job measured, EndRecord after the last timed span: it writes the record, marked
    // completed unless the job failed. Without a recorder they do nothing.
    void BeginRecord(const QString& test, const QJsonObject& parameters = {});
    void SetRecordParameter(const QString& name, const QJsonValue& value);
    void RecordSpan(const QString& step, TSpanKind kind, int index, uint32_t ms, int64_t records = 0);
    void EndRecord();

private:
    bool failed_ = false;
    QString errorText_;
};
