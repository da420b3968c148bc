/*
 * Reads the files in order on its own thread, testing the cancel flag before and after each read.
 */
#include "window/compare/StoredRunReader.h"

TStoredRunReader::TStoredRunReader(QStringList files, QObject* parent) : QThread(parent), files_(std::move(files)) {}

TStoredRunReader::~TStoredRunReader()
{
    // Without this, wait() would last until every remaining file was read.
    Cancel();
    wait();
}

void TStoredRunReader::run()
{
    for (const QString& file : files_) {
        if (cancelled_.load())
            return;
        auto run = std::make_shared<TStoredRun>(ReadStoredRun(file));
        if (cancelled_.load())
            return;
        emit RunRead(std::move(run));
    }
}
