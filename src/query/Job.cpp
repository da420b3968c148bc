#include "query/Job.h"

#include "db/DataSet.h"
#include "engines/EngineBackEnd.h"
#include "engines/EngineOperations.h"
#include "query/JobHost.h"
#include "query/StatementState.h"
#include "query/Statements.h"
#include "results/RunRecorder.h"
#include "rtl/Exceptions.h"

#include <utility>

TJob::TJob(TJobHost& host, TStatements& statements, TJobParams params)
    : Host(host), Statements(statements), Engine(statements.Engine), State(statements.State), Params(std::move(params))
{}

void TJob::ReportError(const Exception& e)
{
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
    // The settings are read from the engine: a connection that fails here fails the job's own work soon
    // enough, and the record then holds what it could learn.
    try {
        if (Engine.CurrentEngine)
            r->SetEngine(Engine.CurrentEngine->EngineSettings());
    } catch (...) {
    }
}

void TJob::SetRecordParameter(const QString& name, const QJsonValue& value)
{
    if (Params.Recorder)
        Params.Recorder->SetParameter(name, value);
}

void TJob::RecordSpan(const QString& step, TSpanKind kind, int index, uint32_t ms, int64_t records)
{
    if (Params.Recorder)
        Params.Recorder->AddSpan(step, kind, index, ms, records);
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
