#pragma once
// The run's loop: the engine's back-end connected to the database folder, then each chosen test in the run's
// order, as many rounds as --repeat says, each on the worker while the loop waits. An interrupt (SIGINT, held
// back by HoldInterrupts before the program's first thread starts) is taken up between tests and every
// 100 ms while a test runs: it stops the test as the window's Stop does, and ends the run.
#include "engines/EngineOperations.h"
#include "rtl/ProgramFolders.h"

#include <QString>
#include <memory>

class QTextStream;
class TConsoleHost;
class TEngineBackEnd;
class TRunOutputs;
struct TRunArguments;

class TRunLoop {
public:
    TRunLoop(const TRunArguments& run, const TProgramFolders& folders);
    // Closing the back-end stops a private server it started.
    ~TRunLoop();
    TRunLoop(const TRunLoop&) = delete;
    TRunLoop& operator=(const TRunLoop&) = delete;

    // Makes the back-end, and the database folder when it is missing, and connects. 0 when connected; else
    // the exit code, with the reason written to err.
    int Connect(QTextStream& err);
    // Runs the tests on the connected engine, their jobs reporting to host and writing their records through
    // outputs. Returns the exit code: 0 every test ran, 1 one failed or could not start, 2 it would have
    // dropped filled test tables without --yes, 130 interrupted.
    int RunTests(TConsoleHost& host, TRunOutputs& outputs, QTextStream& err);

private:
    const TRunArguments& run_;
    const TProgramFolders folders_;
    std::unique_ptr<TEngineBackEnd> engine_;
    QString database_;
    TEngineOperations ops_;
};
