/*
 * Looks after the files of a run: Open checks them and opens the log, Begin and PrepareJob give
 * the jobs a folder and the shared recorder, and Finish closes the account. With --json or --csv
 * the recorder's end report collects the records in memory until Finish writes them. Without those
 * options Finish only reports the records that failed.
 */
#include "cli/RunOutputs.h"

#include "cli/ConsoleHost.h"
#include "cli/RunArguments.h"
#include "jobs/Job.h"
#include "results/RunRecordJson.h"
#include "results/SpanCsv.h"
#include "rtl/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

namespace {

// Why the output file cannot be written: it names no new file or regular file, or its folder is missing
// or read-only. Empty when it can.
QString outputProblem(const QString& fileName)
{
    const QString problem = OutputPathProblem(fileName);
    if (!problem.isEmpty())
        return problem;
    // A bare file name gives the working directory here.
    const QFileInfo folder(QFileInfo(fileName).absolutePath());
    return folder.isWritable() ? QString() : QStringLiteral("its folder is read-only");
}

bool writeRecords(const QString& fileName, const QByteArray& data, QString& error)
{
    if (WriteWholeFile(fileName, data, error))
        return true;
    // The old text of error is read into the message before the assignment replaces it.
    error = QStringLiteral("cannot write %1: %2").arg(fileName, error);
    return false;
}

// The spans of every record in one CSV text, under one header line.
QString spansOfAll(const std::vector<TRunRecord>& records)
{
    QString csv;
    for (size_t i = 0; i < records.size(); ++i) {
        // Each part begins with its own header line, which is cut from the second record on: three
        // records give one header and then the rows of all three.
        QString part = SpansCsv(records[i]);
        if (i > 0)
            part = part.mid(part.indexOf(u'\n') + 1);
        csv += part;
    }
    // A run without records still leaves a file with its header line.
    if (csv.isEmpty())
        csv = SpanCsvColumns().join(u',') + QStringLiteral("\r\n");
    return csv;
}

} // namespace

// Members are set in the order the class declares them, so gather_ and scratch_ must stay declared
// ahead of logFolder_, which reads both. The name Log is joined on directly, so dataFolder has to
// end in a slash. Both callbacks hold this object's address.
TRunOutputs::TRunOutputs(const TRunArguments& run, const QString& dataFolder)
    : run_(run), gather_(!run.JsonFile.isEmpty() || !run.CsvFile.isEmpty()),
      recorder_([this](const QString& message) { recordFailures_ << message; }),
      logFolder_(gather_ ? scratch_.path() : dataFolder + QStringLiteral("Log"))
{
    // The job's thread hands the records over while the run's thread waits for the job to end.
    if (gather_)
        recorder_.SetEndedReport([this](const TRunRecord& record) { gathered_.push_back(record); });
}

QString TRunOutputs::Open()
{
    for (const QString& file : {run_.JsonFile, run_.CsvFile, run_.LogFile}) {
        const QString problem = file.isEmpty() ? QString() : outputProblem(file);
        if (!problem.isEmpty())
            return QStringLiteral("cannot write %1: %2").arg(file, problem);
    }
    // The log is opened to append, so the text of an earlier run is kept.
    if (!run_.LogFile.isEmpty()) {
        logFile_ = std::make_unique<QFile>(run_.LogFile);
        QString problem;
        if (!OpenOutputFile(*logFile_, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text, problem))
            return QStringLiteral("cannot write %1: %2").arg(run_.LogFile, problem);
    }
    return QString();
}

void TRunOutputs::Begin()
{
    if (!gather_)
        QDir().mkpath(logFolder_);
}

void TRunOutputs::PrepareJob(TJobParams& params)
{
    params.Recorder = &recorder_;
    params.LogFolder = logFolder_;
}

int TRunOutputs::Finish(int status, QTextStream& err)
{
    for (const QString& message : recordFailures_)
        err << "tarnwick run: " << message << '\n';
    if (!gather_)
        return status;
    QString error;
    if (!run_.JsonFile.isEmpty()) {
        QJsonArray array;
        for (const TRunRecord& r : gathered_)
            array.append(RunRecordToJson(r));
        // The write stands first in the condition, so it is tried whatever the status, and a code
        // such as 130 is never replaced by that of a failed write.
        if (!writeRecords(run_.JsonFile, QJsonDocument(array).toJson(QJsonDocument::Indented), error) && status == 0)
            status = RunFailure(err, error);
    }
    if (!run_.CsvFile.isEmpty() && !writeRecords(run_.CsvFile, spansOfAll(gathered_).toUtf8(), error) && status == 0)
        status = RunFailure(err, error);
    return status;
}
