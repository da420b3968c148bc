/*
 * Takes the command from its arguments to an exit code in a fixed order: parse, open the output
 * files, connect, run the tests, finish the outputs. A step before the tests that fails ends the
 * run with its own code.
 */
#include "cli/RunCommand.h"

#include "cli/ConsoleHost.h"
#include "cli/RunArguments.h"
#include "cli/RunLoop.h"
#include "cli/RunOutputs.h"

#include <QTextStream>

int RunRunCommand(const QStringList& args, const TProgramFolders& folders, QTextStream& out, QTextStream& err)
{
    TRunArguments run;
    QString error;
    if (!ParseRunArguments(args, run, error))
        return RunBadArguments(err, error);
    TRunOutputs outputs(run, folders.Data);
    error = outputs.Open();
    if (!error.isEmpty())
        return RunBadArguments(err, error);

    TRunLoop loop(run, folders);
    if (const int status = loop.Connect(err))
        return status;
    const bool recordsInLog = run.JsonFile.isEmpty() && run.CsvFile.isEmpty();
    if (run.Database.isEmpty() || recordsInLog) {
        err << "tarnwick run: data folder " << DataFolderText(folders) << '\n';
        err.flush();
    }
    TConsoleHost host(out, err, outputs.LogFile());
    // RunTests is worked out first, as Finish's argument, so records gathered before a failure or
    // an interrupt are written too.
    const int status = outputs.Finish(loop.RunTests(host, outputs, err), err);
    err.flush();
    out.flush();
    return status;
}
