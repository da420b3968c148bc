// Program entry: without a command, the application titled "Tarnwick", the main window and the input
// dialog; with one, the command, without a window (exit codes: 0 done, 1 a failure of the work, 2 bad
// arguments).
#include "cli/CompareCommand.h"
#include "cli/MergeCommand.h"
#include "cli/RunCommand.h"
#include "rtl/LocalTime.h"
#include "rtl/ProgramFolders.h"
#include "rtl/Termination.h"
#include "rtl/VersionInfo.h"
#include "window/ApplicationTitle.h"
#include "window/InpDlg.h"
#include "window/MainForm.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTextStream>
#include <cstdio>
#include <cstring>

namespace {

QString usage()
{
    return QStringLiteral("Usage:\n"
                          "  tarnwick                 opens the window\n"
                          "  tarnwick --help          shows this text\n"
                          "  tarnwick --version       shows the program's version\n")
           + RunUsage() + CompareUsage() + MergeUsage();
}

// The commands that need no window; -1 when the arguments name none.
int runCommand(int argc, char** argv)
{
    if (argc < 2)
        return -1;
    const char* command = argv[1];
    const bool known = std::strcmp(command, "compare") == 0 || std::strcmp(command, "merge") == 0
                       || std::strcmp(command, "run") == 0 || std::strcmp(command, "--help") == 0
                       || std::strcmp(command, "-h") == 0 || std::strcmp(command, "--version") == 0;
    // Options of the window's toolkit (-platform, -style, ...) still open the window.
    if (!known && command[0] == '-')
        return -1;
    // Ctrl+C stops a run's test as the Stop command does: the signal is held back from every thread to be
    // taken up by the run itself, so it must be held before the first thread starts.
    if (std::strcmp(command, "run") == 0)
        HoldInterrupts();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!known) {
        err << "tarnwick: unknown command '" << command << "'\n" << usage();
        return 2;
    }
    if (std::strcmp(command, "--version") == 0) {
        // The version reader's text, from the version record the About box reads too.
        QString version;
        GetVersionText(version);
        if (version.isEmpty()) {
            err << "tarnwick: the program file carries no version record\n";
            return 1;
        }
        TitleApplication();
        out << QCoreApplication::applicationName() << ' ' << version << '\n';
        return 0;
    }
    QStringList args = QCoreApplication::arguments().mid(2);
    if (std::strcmp(command, "compare") == 0) {
        if (args.contains(QStringLiteral("--help"))) {
            out << usage();
            return 0;
        }
        return RunCompareCommand(args, out, err);
    }
    if (std::strcmp(command, "merge") == 0) {
        if (args.contains(QStringLiteral("--help"))) {
            out << usage();
            return 0;
        }
        return RunMergeCommand(args, out, err);
    }
    if (std::strcmp(command, "run") == 0) {
        if (args.contains(QStringLiteral("--help"))) {
            out << usage();
            return 0;
        }
        // The program's folders: the database, scripts and Log folders hang off them, as in the window.
        return RunRunCommand(args, ProgramFolders(QCoreApplication::applicationDirPath()), out, err);
    }
    out << usage();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    KeepDefaultTermination();
    PinLocalTimeZone();
    const int status = runCommand(argc, argv);
    if (status >= 0)
        return status;
    QApplication app(argc, argv);
    TitleApplication();
    // A termination signal ends the program as closing its window does: the form's end closes the engine.
    QuitOnTermination();
    TMainForm form;
    form.show();
    return QApplication::exec();
}
