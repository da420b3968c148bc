#pragma once
// How late the window's thread serves a timer while a job runs: the "ui event_loop_p99_ms" line.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <string>
#include <vector>

class EventLoopProbe : public QObject {
public:
    // Starts a timer of the calling thread that fires every interval and notes, at each firing, how much
    // later than the interval after the previous firing it came.
    explicit EventLoopProbe(int intervalMs = 10);
    ~EventLoopProbe() override;

private:
    void fired();
    int interval_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
};

// The lateness (ms) of every firing since the last call of PrintEventLoopLine for the engine.
std::vector<double>& EventLoopSamples();
// "<engine> ui event_loop_p99_ms=<n> max_ms=<n> samples=<n>", when there are samples; clears them.
void PrintEventLoopLine(const std::string& engine);
