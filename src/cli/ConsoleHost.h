#pragma once
// The host of the run command's jobs: log lines go to standard output (and the --log file), progress and
// errors to standard error. The worker calls it; what a window alone shows keeps the host's plain default.
#include "jobs/JobHost.h"

#include <mutex>

class QFile;
class QTextStream;

// The text on one line: an engine's message may hold line breaks.
QString OneLine(QString text);

// Writes "tarnwick run: <message>" on one line to err; returns the exit code of a failed run (1).
int RunFailure(QTextStream& err, const QString& message);

class TConsoleHost : public TJobHost {
public:
    // logFile, when given, is open for writing and outlives the host.
    TConsoleHost(QTextStream& out, QTextStream& err, QFile* logFile);

    // The run name of the test running, which its progress and errors begin with.
    QString TestName;

    void AddLogLine(const QString& line) override;
    bool LogHasText() override;
    void ReportError(const Exception& e) override;
    void ReportStopped(const QString& line) override;
    void ProgressStart(int total) override;
    void Progress(int done) override;

private:
    // A progress bar that stands on the terminal's last line is ended before other text.
    void endProgressLine();
    void testMessage(const QString& text);

    QTextStream& out_;
    QTextStream& err_;
    QFile* logFile_;
    std::mutex mutex_;
    bool terminal_ = false; // standard error is a terminal: progress is one bar, redrawn
    bool onLine_ = false;
    bool hasText_ = false;
    int total_ = 0;
    int lastShown_ = -1;
};
