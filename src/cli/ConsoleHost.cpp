/*
 * Prints what a running job reports: log lines to one stream and, if given, a file, progress and
 * errors to the other stream. One mutex guards the writing. On a terminal the progress bar is
 * redrawn in place and leaves the cursor on its line, which onLine_ remembers, so that log lines
 * and messages end that line before they print.
 */
#include "cli/ConsoleHost.h"

#include "rtl/Exceptions.h"

#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

QString OneLine(QString text)
{
    // The pair goes first, so that a Windows line break becomes one space and leaves no carriage
    // return behind.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(u'\n', u' ');
    return text;
}

int RunFailure(QTextStream& err, const QString& message)
{
    err << "tarnwick run: " << OneLine(message) << '\n';
    err.flush();
    return 1;
}

TConsoleHost::TConsoleHost(QTextStream& out, QTextStream& err, QFile* logFile)
    : out_(out), err_(err), logFile_(logFile), terminal_(isatty(fileno(stderr)) != 0)
{}

void TConsoleHost::AddLogLine(const QString& line)
{
    std::lock_guard<std::mutex> lock(mutex_);
    endProgressLine();
    QString text = line;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out_ << text << '\n';
    out_.flush();
    if (logFile_) {
        logFile_->write(text.toUtf8() + '\n');
        logFile_->flush();
    }
    hasText_ = true;
}

bool TConsoleHost::LogHasText()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return hasText_;
}

void TConsoleHost::ReportError(const Exception& e) { testMessage(e.Message); }

void TConsoleHost::ReportStopped(const QString& line) { testMessage(line); }

void TConsoleHost::ProgressStart(int total)
{
    std::lock_guard<std::mutex> lock(mutex_);
    total_ = total;
    // No percentage equals -1, so the first report is shown even at 0.
    lastShown_ = -1;
}

void TConsoleHost::Progress(int done)
{
    if (total_ <= 0)
        return;
    // Widened before multiplying: 30,000,000 done times 100 would overflow an int.
    const int percent = int(qint64(done) * 100 / total_);
    std::lock_guard<std::mutex> lock(mutex_);
    if (terminal_) {
        if (percent == lastShown_)
            return;
        lastShown_ = percent;
        // The bar has 30 cells, so 50 percent fills 15 and 99 percent fills 29.
        const int filled = percent * 30 / 100;
        err_ << '\r' << TestName << " [" << QString(filled, u'#') << QString(30 - filled, u' ') << "] " << percent
             << '%';
        err_.flush();
        onLine_ = true;
    } else {
        // Plain lines, one per tenth of the work.
        const int tenth = percent / 10 * 10;
        if (tenth == lastShown_)
            return;
        lastShown_ = tenth;
        err_ << TestName << ": " << tenth << "%\n";
        err_.flush();
    }
}

// The caller must hold mutex_; locking it here again would deadlock, as std::mutex is not
// recursive.
void TConsoleHost::endProgressLine()
{
    if (onLine_) {
        err_ << '\n';
        err_.flush();
        onLine_ = false;
    }
}

void TConsoleHost::testMessage(const QString& text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    endProgressLine();
    err_ << "tarnwick run: " << TestName << ": " << OneLine(text) << '\n';
    err_.flush();
}
