#pragma once
// What the run leaves: the log file (--log), and the run records, gathered into the --json and --csv files
// or, without those, each written by its job into the Log folder of the data folder.
#include "results/RunRecord.h"
#include "results/RunRecorder.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

class QTextStream;
struct TJobParams;
struct TRunArguments;

class TRunOutputs {
public:
    TRunOutputs(const TRunArguments& run, const QString& dataFolder);

    // Looks at every output file before any test takes its time (only a new file or a regular one is
    // written) and opens the log file. Empty text when all can be written, else why not.
    QString Open();
    // The log file, open for writing; nullptr without --log.
    QFile* LogFile() const { return logFile_.get(); }

    // The run has connected: the Log folder the jobs write their records into is made.
    void Begin();
    // What a test's job writes its records with; every record it ends is kept (a sweep of the clients
    // test ends one per count).
    void PrepareJob(TJobParams& params);

    // Reports the records that could not be written and writes the gathered ones into the --json and --csv
    // files. Returns status, or the exit code of a failure when status was 0 and a file could not be written.
    int Finish(int status, QTextStream& err);

private:
    const TRunArguments& run_;
    const bool gather_; // the records go into the --json and --csv files
    std::unique_ptr<QFile> logFile_;
    QStringList recordFailures_;
    TRunRecorder recorder_;
    // Where the jobs write their own records: with --json or --csv a folder that goes with the command.
    QTemporaryDir scratch_;
    QString logFolder_;
    std::vector<TRunRecord> gathered_;
};
