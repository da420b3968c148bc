#pragma once
// The program itself run as a command from a test, as a terminal or a CI job would: its exit code and what
// it wrote.
#include <QString>
#include <QStringList>

struct ProgramOutcome {
    int exitCode = -1; // -1 when it crashed or did not end in time
    QString out;
    QString err;
};

// The program beside the test programs (build/bin/tarnwick).
QString ProgramPath();
// Runs the program with the arguments in its own folder and waits up to timeoutMs for it to end.
ProgramOutcome RunProgram(const QStringList& args, int timeoutMs = 300000);
