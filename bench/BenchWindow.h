#pragma once
// What the workloads that drive the real window share: where the window lives and works, and running one
// of its test commands to the end of its job.
#include "jobs/Job.h"
#include "window/Dialogs.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <string>

struct EngineContext;
class QAction;

class TMainForm;

// The window's dialogs in a benchmark. The record-count question is answered with count, the Concurrent
// Clients Test's dialog with clients, and the question about filled test tables with OK when dropFilledTables; every other box is noted in errors (a run that
// shows one went wrong) and answered with its safest button. File, folder and printer dialogs are cancelled.
class BenchDialogs : public TDialogs {
public:
    int count = 0;
    TClientsRequest clients;
    bool dropFilledTables = false;
    QStringList errors;

    int MessageBox(QWidget*, TMsgType type, const QString&, const QString& text, int buttons, int) override;
    QString OpenFile(QWidget*, const TFileDialogRequest&) override { return QString(); }
    QString SaveFile(QWidget*, const TFileDialogRequest&) override { return QString(); }
    QString BrowseFolder(QWidget*, const QString&) override { return QString(); }
    bool ShowInput(TInputDlg& dialog) override;
    bool ShowClients(TClientsDlg& dialog) override;
    bool PrintDialog(QWidget*, QPrinter&) override { return false; }
    bool PrinterSetup(QWidget*, QPrinter&) override { return false; }
};

// The engine's slot in the window's engine list (0 DBISAM, 1 BDE, 2 Advantage) and its folder name.
int EngineSlot(const EngineContext& e);
QString EngineFolderName(const EngineContext& e);

// The window's data folder: beside the PostgreSQL suites' server folder, so that every engine's test
// database folder is where its raw side works. Ends with a separator.
QString BenchDataFolder();
// A program folder of its own for the window, made once. Ends with a separator.
QString BenchAppFolder();

// The window on the engine's test database in the benchmark's data folder, its dialogs answered by
// dialogs and its scripts read from scriptsFolder.
std::unique_ptr<TMainForm> OpenBenchWindow(BenchDialogs& dialogs, const EngineContext& engine,
                                           const QString& scriptsFolder);

// Triggers the command and waits until its job has completed. The time runs from the trigger's return
// (the job's thread then waits for the window's first hand-off) to the end of the job's body. Raises
// std::runtime_error, naming what, when the command started no job; errors are the boxes shown so far.
// With probeEventLoop, a timer of the window's thread notes how late it is served meanwhile
// (EventLoopProbe.h).
uint32_t RunJobCommand(TMainForm& form, QAction* action, const std::string& what, const QStringList& errors,
                       bool probeEventLoop = false);

// Prints, for the runs of the workload through the window so far, what writing the run's record and showing
// its progress took against the job's time (medians; the progress counts the worker's calls and the
// window's setting of the bar), and forgets them:
//   <engine> <workload> record_ms=<n> job_ms=<n> record_share=<percent>% spans=<n>
//   <engine> <workload> progress_ms=<n> job_ms=<n> progress_share=<percent>% calls=<n> posts=<n>
void PrintRecordShare(const std::string& engine, const std::string& workload);
