#include "query/Job.h"

#include "db/DataSet.h"
#include "engines/EngineBackEnd.h"
#include "engines/EngineOperations.h"
#include "query/JobHost.h"
#include "query/StatementState.h"
#include "query/Statements.h"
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
