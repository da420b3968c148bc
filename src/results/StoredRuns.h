#pragma once
// The run records stored in the Log folder: their file names, the list of them (a file that is not a
// readable record is listed as unreadable) and their removal.
#include "results/RunRecord.h"

#include <QStringList>
#include <vector>

struct TStoredRun {
    QString fileName; // the JSON file, with its folder
    bool readable = false;
    QString error;     // why it cannot be read
    TRunRecord record; // when readable
};

// "<yyyyMMdd-HHmmss-zzz>_<engine>_<test>" from the run's start in UTC, the real engine and the test, each
// word of the engine and test joined by '-' (nothing but letters, digits and '-').
QString RunFileBaseName(const TRunRecord& record);
// The CSV file beside a record's JSON file.
QString RunCsvFileName(const QString& jsonFileName);

// The path of every *.json entry of the folder, whatever it is (a file, a link, a device, a folder), by name.
QStringList StoredRunFiles(const QString& folder);
// Reads one of them as ReadRunRecord reads: unreadable with the reason when it is no record.
TStoredRun ReadStoredRun(const QString& fileName);

// The list's order: the readable runs newest first, then the unreadable entries, each by name.
bool StoredRunBefore(const TStoredRun& a, const TStoredRun& b);

// Every *.json entry of the folder, read as ReadRunRecord reads: the readable records newest first, then
// the unreadable entries (a device, a folder, a file too large, ...) by name.
std::vector<TStoredRun> ListStoredRuns(const QString& folder);

// Removes the record's JSON file and the CSV file beside it (when there is one); false with the reason
// in error when a file stays.
bool DeleteStoredRun(const TStoredRun& run, QString& error);
