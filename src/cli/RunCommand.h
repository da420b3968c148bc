#pragma once
// The run command: the benchmark tests of one engine, without a window. It makes the engine's back-end,
// connects it to the database folder, makes the checks the window's test commands make (answered by
// options instead of questions) and runs the same job bodies; the log lines go to standard output,
// progress and errors to standard error.
//
// Exit codes: 0 every test ran, 1 a test failed or could not start (the reason on standard error),
// 2 bad arguments, 130 stopped by an interrupt (SIGINT, held back by HoldInterrupts before the program's
// first thread starts, and taken up here between tests and every 100 ms while a test runs).
#include "rtl/ProgramFolders.h"

#include <QStringList>

class QTextStream;

// The lines of the usage text that describe the command.
QString RunUsage();

// args are the command's own arguments (after "run"); folders are the program's (ProgramFolders): the
// default database and the Log folder hang off its data folder, the scripts off its shared one. When the
// run uses either, a line on err says which data folder that is.
int RunRunCommand(const QStringList& args, const TProgramFolders& folders, QTextStream& out, QTextStream& err);
