#pragma once
// The run command's arguments: what its command line chooses, read and checked before anything is made,
// and the usage text that describes them.
#include "jobs/Job.h"

#include <QString>
#include <QStringList>
#include <set>
#include <vector>

class QTextStream;
struct TEngineDescriptor;
struct TTest;

struct TRunArguments {
    static constexpr int kDefaultRecords = 100000;

    const TEngineDescriptor* Engine = nullptr;
    QString Database;             // as given; empty for the engine's folder under Data beside the program
    std::set<const TTest*> Tests; // the tests chosen; they run in the order RunOrder gives
    int Records = kDefaultRecords;
    int Repeat = 1;
    bool Yes = false; // filled test tables may be dropped
    QString JsonFile, CsvFile, LogFile;
    TClientsRequest Clients; // the Concurrent Clients Test's counts, times and workload
};

// The tests in the order they run: in the table's order (the test data first), those that empty their table
// after the others.
std::vector<const TTest*> RunOrder();

// The lines of the usage text that describe the command.
QString RunUsage();

// Reads the command's own arguments (after "run"). False with the reason in error when they make no run.
bool ParseRunArguments(const QStringList& args, TRunArguments& run, QString& error);

// Writes the reason and the usage to err; returns the exit code of bad arguments (2).
int RunBadArguments(QTextStream& err, const QString& message);
