/*
 * Takes one engine through the chosen tests. Connect has to succeed before RunTests, which uses
 * the engine and the database path set there. For each test the table is checked, then a job runs
 * on a worker thread while a local event loop serves the timer. The first refusal, failure or
 * interrupt ends all the rounds.
 */
#include "cli/RunLoop.h"

#include "cli/ConsoleHost.h"
#include "cli/RunArguments.h"
#include "cli/RunChecks.h"
#include "cli/RunOutputs.h"
#include "engines/BackEnds.h"
#include "engines/EngineBackEnd.h"
#include "engines/EngineDescriptor.h"
#include "jobs/Job.h"
#include "jobs/JobBodies.h"
#include "jobs/QueryThread.h"
#include "jobs/StatementState.h"
#include "jobs/Statements.h"
#include "jobs/TestTable.h"
#include "rtl/Exceptions.h"
#include "rtl/Termination.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

TRunLoop::TRunLoop(const TRunArguments& run, const TProgramFolders& folders) : run_(run), folders_(folders) {}

TRunLoop::~TRunLoop()
{
    // ops_ holds a plain pointer to the back-end, so it is cleared before the back-end goes.
    ops_.CurrentEngine = nullptr;
    engine_.reset();
}

int TRunLoop::Connect(QTextStream& err)
{
    engine_ = CreateBackEnd(QLatin1String(run_.Engine->Slot));
    database_ =
        run_.Database.isEmpty() ? QStringLiteral("%1Data/%2").arg(folders_.Data, engine_->EngineName) : run_.Database;
    // A relative path is resolved once, here, so the connect and the messages name the same
    // folder.
    database_ = QDir(database_).absolutePath();
    if (!QDir().mkpath(database_) || !QFileInfo(database_).isWritable())
        return RunBadArguments(err, QStringLiteral("cannot make or write the database folder %1").arg(database_));
    try {
        engine_->Connect(database_);
    } catch (const Exception& e) {
        return RunFailure(err,
                          QStringLiteral("cannot connect to %1: %2").arg(engine_->ConnectTarget(database_), e.Message));
    }
    ops_.CurrentEngine = engine_.get();
    return 0;
}

int TRunLoop::RunTests(TConsoleHost& host, TRunOutputs& outputs, QTextStream& err)
{
    engine_->SetScriptErrorQuestion([&host](const Exception& e) { return host.AskAbortScript(e); });
    TStatementState state;
    TStatements statements(state, ops_, host);
    outputs.Begin();

    // With --repeat 2 and tests A and B the order is A, B, A, B. The table is checked anew before
    // each, as an earlier test may have changed it.
    for (int round = 0; round < run_.Repeat; ++round) {
        for (const TTest* test : RunOrder()) {
            // Tests is a set of pointers, sorted by address, so it only says which tests are
            // chosen and RunOrder gives the order.
            if (!run_.Tests.count(test))
                continue;
            if (InterruptArrived())
                return 130;
            host.TestName = QLatin1String(test->Option);
            const TRunStart start = CheckRunStart(*test, ops_, run_, database_);
            if (start.Status != 0) {
                RunFailure(err, start.Refusal);
                return start.Status;
            }
            ops_.ApplyRequestLive(test->Before.RequestLive);

            TJobParams params;
            params.TestName = QLatin1String(test->Title);
            params.RecordCount = start.RecordCount;
            params.ScriptsFolder = folders_.Shared + QStringLiteral("SQL/AppScripts/");
            params.EngineFolderName = engine_->EngineName;
            params.EngineTitle = engine_->Title();
            params.Clients = run_.Clients;
            outputs.PrepareJob(params);
            TJobFigures figures;
            QEventLoop loop;
            // Null until the worker is made and again after its end report, so the timer has a job
            // to stop only in between.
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
            const TQueryJob job = test->Id;
            thread = new TQueryThread(
                std::make_unique<TJob>(host, statements, params), job, [job](TJob& run) { RunJobBody(job, run); },
                &loop,
                [&](TQueryThread* done) {
                    // The figures are copied out because the thread object is not touched once the
                    // loop has ended.
                    figures = done->Run().Figures();
                    thread = nullptr;
                    loop.quit();
                });
            loop.exec();
            watch.stop();
            // This comes before Failed: a job that was stopped and also failed gives 130, and so
            // does an interrupt that arrived just as the job ended.
            if (figures.Stopped || InterruptArrived())
                return 130;
            if (figures.Failed)
                return 1;
        }
    }
    return 0;
}
