/*
 * Names the files of a run, lists the stored ones and removes them. ListStoredRuns takes the paths
 * from StoredRunFiles, reads each into an entry that holds either a record or an error, and sorts
 * them with StoredRunBefore. The CSV name is derived from the JSON name, so an entry needs to keep
 * only the latter.
 */
#include "results/StoredRuns.h"

#include "results/RunRecordJson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

// Each stretch of other characters becomes one '-', with none at either end: "SQL (test) 2" gives
// "SQL-test-2". Letters outside A to Z count as separators too, and a text with nothing left gives
// "unknown".
QString fileWord(const QString& text)
{
    QString word;
    for (const QChar c : text) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        if (plain)
            word += c;
        else if (!word.isEmpty() && !word.endsWith(u'-'))
            word += u'-';
    }
    while (word.endsWith(u'-'))
        word.chop(1);
    return word.isEmpty() ? QStringLiteral("unknown") : word;
}

} // namespace

QString RunFileBaseName(const TRunRecord& record)
{
    return QStringLiteral("%1_%2_%3")
        .arg(record.run.start.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")), fileWord(record.engine.engine),
             fileWord(record.run.test));
}

QString RunCsvFileName(const QString& jsonFileName)
{
    // Only the last suffix is dropped, so "a.b.json" gives "a.b.csv".
    const QFileInfo info(jsonFileName);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".csv"));
}

QStringList StoredRunFiles(const QString& folder)
{
    // Every entry of that name, whatever it is: one that is no regular file is listed as unreadable.
    QStringList names;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        {QStringLiteral("*.json")}, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    names.reserve(entries.size());
    for (const QFileInfo& entry : entries)
        names << entry.absoluteFilePath();
    return names;
}

bool StoredRunBefore(const TStoredRun& a, const TStoredRun& b)
{
    if (a.readable != b.readable)
        return a.readable;
    // Both entries are equally readable here. Start times count only between two records; equal
    // ones fall through to the name, which keeps the order definite for std::sort.
    if (a.readable && a.record.run.start != b.record.run.start)
        return a.record.run.start > b.record.run.start;
    return a.fileName < b.fileName;
}

TStoredRun ReadStoredRun(const QString& fileName)
{
    TStoredRun run;
    run.fileName = fileName;
    // A failure stays in the entry, so one bad file does not end the listing.
    run.readable = ReadRunRecord(fileName, run.record, run.error);
    return run;
}

std::vector<TStoredRun> ListStoredRuns(const QString& folder)
{
    std::vector<TStoredRun> runs;
    for (const QString& file : StoredRunFiles(folder))
        runs.push_back(ReadStoredRun(file));
    std::sort(runs.begin(), runs.end(), StoredRunBefore);
    return runs;
}

bool DeleteStoredRun(const TStoredRun& run, QString& error)
{
    const QString csv = RunCsvFileName(run.fileName);
    // A file that is already gone is passed over, so calling again after a failure can finish the
    // removal.
    for (const QString& name : {run.fileName, csv}) {
        QFile f(name);
        if (f.exists() && !f.remove()) {
            error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(name), f.errorString());
            return false;
        }
    }
    return true;
}
