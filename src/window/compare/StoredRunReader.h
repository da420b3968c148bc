#pragma once
// Reads run record files one at a time on a thread of its own and hands over each run as it is read, so
// that a window listing a folder of large records keeps painting while they are read.
#include "results/StoredRuns.h"

#include <QStringList>
#include <QThread>
#include <atomic>
#include <memory>

class TStoredRunReader : public QThread {
    Q_OBJECT

public:
    TStoredRunReader(QStringList files, QObject* parent);
    // Never leaves the thread running: waits for the file being read.
    ~TStoredRunReader() override;
    // Stops before the next file; nothing is handed over after it. Any thread may call it.
    void Cancel() { cancelled_.store(true); }

signals:
    // Sent on the reading thread, a file at a time in the order given.
    void RunRead(std::shared_ptr<TStoredRun> run);

protected:
    void run() override;

private:
    const QStringList files_;
    std::atomic<bool> cancelled_{false};
};
