#pragma once
// The run command: the benchmark tests of one engine, without a window. It makes the engine's back-end,
// connects it to the database folder, makes the checks the window's test commands make (answered by
// options instead of questions) and runs the same job bodies; the log lines go to standard output,
// progress and errors to standard error.
//
// Exit codes: 0 every test ran, 1 a test failed or could not start (the reason on standard error),
// 2 bad arguments, 130 stopped by an interrupt (SIGINT, held back by HoldInterrupts before the program's
// first thread starts, and taken up here between tests and every 100 ms while a test runs).
#include <QStringList>

class QTextStream;

// The lines of the usage text that describe the command.
QString RunUsage();

// args are the command's own arguments (after "run"); appFolder is the program's folder (with a
// separator at its end): the default database, scripts and Log folders hang off it.
int RunRunCommand(const QStringList& args, const QString& appFolder, QTextStream& out, QTextStream& err);
