/*
 * Takes one job from start to record: it carries a stop request to the engine, turns whatever
 * ended the body into one outcome and forwards timings to an optional recorder. A stop passes
 * through in order: RequestStop raises the flag and interrupts the engine, the failed body calls
 * SettleStop before its rollback and then ReportError, and EndStop clears what is left once the
 * body has returned. ReportError must come before Figures and EndRecord, which read the outcome it
 * stores.
 */
#include "jobs/Job.h"

#include "db/DataSet.h"
#include "engines/EngineBackEnd.h"
#include "engines/EngineOperations.h"
#include "jobs/JobHost.h"
#include "jobs/StatementState.h"
#include "jobs/Statements.h"
#include "results/RunRecorder.h"
#include "rtl/Exceptions.h"

#include <utility>

TJob::TJob(TJobHost& host, TStatements& statements, TJobParams params)
    : Host(host), Statements(statements), Engine(statements.Engine), State(statements.State), Params(std::move(params))
{}

void TJob::RequestStop()
{
    // The flag goes up before the lock is taken, so a body between engine calls finds it at its
    // next CheckStop even when the interrupt has no call to end.
    stop_.store(true);
    // Interrupt runs under the lock, so it has either returned before SettleStop or EndStop clears
    // the interruption, or is not sent at all.
    const std::lock_guard<std::mutex> lock(stopLock_);
    if (!stopSettled_)
        Engine.Interrupt();
}

void TJob::SettleStop()
{
    if (!StopRequested())
        return;
    {
        // From here on the rollback and the clean-up must run: no later request interrupts them.
        const std::lock_guard<std::mutex> lock(stopLock_);
        stopSettled_ = true;
    }
    // Each step has its own try: a close that fails must not keep ClearInterrupt from running.
    try {
        if (TEngineBackEnd* engine = Engine.CurrentEngine)
            engine->MainDataSet()->Close();
    } catch (...) {
        // The result was abandoned; what counts is that the batch goes.
    }
    try {
        Engine.ClearInterrupt();
    } catch (...) {
    }
}

void TJob::EndStop()
{
    // Also covers a stop that came after the body's last check and so never went through
    // SettleStop.
    if (!StopRequested())
        return;
    {
        const std::lock_guard<std::mutex> lock(stopLock_);
        stopSettled_ = true;
    }
    try {
        Engine.ClearInterrupt();
    } catch (...) {
    }
}

QString TJob::StopLine() const
{
    const QString stopped = QStringLiteral("Stopped by the user.");
    // Zero is a real count: a job stopped in its first batch reports 0 records, while -1 leaves
    // the sentence out.
    if (CommittedRecords < 0)
        return stopped;
    return QStringLiteral("%1 The committed batches hold %2 records.").arg(stopped).arg(CommittedRecords);
}

QString TJob::FailureLine() const
{
    return StopRequested() ? StopLine() : QStringLiteral("The query was interrupted by an execution error.");
}

void TJob::ReportError(const Exception& e)
{
    // Tested before the abort, because an interrupted call may surface as any exception; an EAbort
    // would otherwise leave a stopped job unreported.
    if (StopRequested()) {
        if (stopped_)
            return; // one report per job
        stopped_ = true;
        failed_ = true;
        errorText_ = StopLine();
        Host.ReportStopped(errorText_);
        return;
    }
    // An abort leaves failed_ false, so EndRecord passes the run on as completed.
    if (dynamic_cast<const EAbort*>(&e))
        return;
    failed_ = true;
    errorText_ = e.Message;
    Host.ReportError(e);
}

void TJob::ReportCurrentError()
{
    ReportCurrentException([this](const Exception& e) { ReportError(e); });
}

TJobFigures TJob::Figures() const
{
    TJobFigures f;
    f.ExecTime = State.ExecTime;
    f.PrepareTime = State.PrepareTime;
    f.RecordCount = State.RecordCount;
    f.Failed = failed_;
    f.ErrorText = errorText_;
    f.Stopped = stopped_;
    TEngineBackEnd* engine = Engine.CurrentEngine;
    f.ResultOpen = engine && engine->MainDataSet()->Active();
    return f;
}

void TJob::BeginRecord(const QString& test, const QJsonObject& parameters)
{
    TRunRecorder* r = Params.Recorder;
    if (!r || Params.LogFolder.isEmpty())
        return;
    r->BeginRun(test, parameters);
    // A connection that fails to tell its settings fails the job's own work soon enough, and the record then
    // holds what it could learn.
    if (Engine.CurrentEngine)
        r->SetEngine(EngineSettings());
}

const TEngineSettings& TJob::EngineSettings()
{
    if (!settings_) {
        // Filled before the engine is asked, so a failure leaves empty settings and later calls do
        // not ask again.
        settings_.emplace();
        try {
            if (Engine.CurrentEngine)
                *settings_ = Engine.CurrentEngine->EngineSettings();
        } catch (const Exception& e) {
            settingsProblem_ = e.Message;
        } catch (...) {
        }
    }
    return *settings_;
}

void TJob::SetRecordParameter(const QString& name, const QJsonValue& value)
{
    if (Params.Recorder)
        Params.Recorder->SetParameter(name, value);
}

void TJob::SetRecordClients(TClientsRecord clients)
{
    if (Params.Recorder)
        Params.Recorder->SetClients(std::move(clients));
}

void TJob::RecordSpan(const QString& step, TSpanKind kind, int index, std::chrono::microseconds length, int64_t records)
{
    if (Params.Recorder)
        Params.Recorder->AddSpan(step, kind, index, length, records);
}

void TJob::EndRecord()
{
    TRunRecorder* r = Params.Recorder;
    if (!r || !r->Running())
        return;
    try {
        r->EndRun(Params.LogFolder, !failed_);
    } catch (...) {
        // The record is an addition to the test: nothing in writing it may end the job.
    }
}
