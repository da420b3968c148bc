#include "cli/RunCommand.h"

#include "cli/ConsoleHost.h"
#include "cli/RunArguments.h"
#include "cli/RunLoop.h"
#include "cli/RunOutputs.h"

#include <QTextStream>

int RunRunCommand(const QStringList& args, const QString& appFolder, QTextStream& out, QTextStream& err)
{
    TRunArguments run;
    QString error;
    if (!ParseRunArguments(args, run, error))
        return RunBadArguments(err, error);
    TRunOutputs outputs(run, appFolder);
    error = outputs.Open();
    if (!error.isEmpty())
        return RunBadArguments(err, error);

    TRunLoop loop(run, appFolder);
    if (const int status = loop.Connect(err))
        return status;
    TConsoleHost host(out, err, outputs.LogFile());
    const int status = outputs.Finish(loop.RunTests(host, outputs, err), err);
    err.flush();
    out.flush();
    return status;
}
