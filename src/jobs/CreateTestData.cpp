// Create Test Data: the engine's table script drops the test tables that exist and creates them anew, then
// the six data scripts that every engine shares fill Table1 to Table6, one statement per line, committed in
// batches of 250. The test pane gets one line per table and a total; the log gets the same lines and a
// closing line with the date, the time and the seconds.
#include "db/DatabaseError.h"
#include "engines/EngineBackEnd.h"
#include "engines/EngineOperations.h"
#include "jobs/Job.h"
#include "jobs/JobHost.h"
#include "jobs/JobSteps.h"
#include "jobs/StatementState.h"
#include "jobs/Statements.h"
#include "jobs/TestTable.h"
#include "rtl/Exceptions.h"
#include "rtl/Files.h"
#include "rtl/Format.h"
#include "rtl/Strings.h"
#include "rtl/Timer.h"

#include <QDateTime>
#include <cstdint>

namespace {

const int kBatchSize = 250;
const int kDataScripts = 6;

// The table script (0) and the six data scripts, each read once: its bytes are counted for the progress
// when the job starts and kept until its turn comes. One that could not be read then is read again at its
// turn, which reports the error.
class TScriptFiles {
public:
    TScriptFiles(const QString& scriptsFolder, const QString& engineFolder)
    {
        for (int j = 0; j <= kDataScripts; ++j) {
            names_[j] = j == 0 ? QStringLiteral("%1%2/Tables.SQL").arg(scriptsFolder, engineFolder)
                               : QStringLiteral("%1Table%2.SQL").arg(scriptsFolder).arg(j);
            try {
                bytes_[j] = ReadWholeFile(names_[j]);
                read_[j] = true;
            } catch (const Exception&) {
            }
        }
    }

    // The lines of the scripts that could be read: the steps of the job's progress.
    int LineCount() const
    {
        int total = 0;
        for (int j = 0; j <= kDataScripts; ++j)
            if (read_[j])
                total += TStrings::CountLines(bytes_[j]);
        return total;
    }

    // The script's lines; a script that cannot be read ends the job with a file error.
    void Load(int j, TScriptLines& lines)
    {
        lines.Clear();
        const QByteArray bytes = read_[j] ? std::move(bytes_[j]) : ReadWholeFile(names_[j]);
        bytes_[j] = QByteArray();
        read_[j] = false;
        lines.SetUtf8(bytes);
    }

private:
    QString names_[kDataScripts + 1];
    QByteArray bytes_[kDataScripts + 1];
    bool read_[kDataScripts + 1] = {};
};

// True when the line holds the upper-case word in any letter case. Runs once per line of a script, so it
// compares in place instead of upper-casing a copy of the line.
bool Contains(QStringView line, const char* word)
{
    const int length = int(qstrlen(word));
    const char16_t* text = reinterpret_cast<const char16_t*>(line.constData());
    // An ASCII unit is upper-cased by clearing the bit of lower case; any other one by its own rules (a
    // few, such as the dotless i, have an ASCII capital).
    const auto sameLetter = [](char16_t c, char upper) {
        if (c < 0x80)
            return (c >= u'a' && c <= u'z' ? char16_t(c & ~0x20) : c) == char16_t(upper);
        return QChar::toUpper(char32_t(c)) == char32_t(upper);
    };
    for (int start = 0; start + length <= int(line.size()); ++start) {
        int k = 0;
        while (k < length && sameLetter(text[start + k], word[k]))
            ++k;
        if (k == length)
            return true;
    }
    return false;
}

// A line of the table script that holds DROP in any letter case. Its table is the text from the 12th
// character to the one before the last ("DROP TABLE Table3;" names Table3); a shorter line names none.
bool IsDropLine(QStringView line) { return Contains(line, "DROP"); }
QString DropLineTable(QStringView line) { return line.toString().mid(11, line.size() - 12); }

// A drop line whose table cannot be opened is skipped: there is nothing to drop.
bool IsMissingTableDrop(TEngineOperations& engine, QStringView line)
{
    if (!IsDropLine(line))
        return false;
    const QString table = DropLineTable(line);
    return table.isEmpty() || !engine.TableExists(table);
}

// A line of a data script that counts as one record of its table once executed.
bool IsRecordLine(QStringView line) { return Contains(line, "INSERT"); }

} // namespace

void CreateTestDataJob(TJob& job, const TTest& test)
{
    TJobHost& host = job.Host;
    TEngineOperations& engine = job.Engine;
    TStatements& statements = job.Statements;
    AddTestHeader(job, QLatin1String(test.Title));
    QString logLine;
    job.BeginRecord(QLatin1String(test.Title), {{QStringLiteral("tables"), kDataScripts}});
    QString testLine;

    TScriptLines script;
    int index = 0;
    bool inTransaction = false;
    bool failed = false;
    int linesDone = 0; // lines of all scripts run so far, for the progress
    TScriptFiles files(job.Params.ScriptsFolder, job.Params.EngineFolderName);
    host.ProgressStart(files.LineCount());
    job.CommittedRecords = 0;
    const uint32_t start = TickCount();
    const std::chrono::microseconds startUs = MicroCount();
    try {
        files.Load(0, script);
        for (index = 0; index < script.Count(); ++index) {
            job.CheckStop();
            ++linesDone;
            if (IsMissingTableDrop(engine, script.Line(index)))
                continue;
            statements.LoadJoined(script.Statement(index));
            engine.CurrentEngine->BeforeTableScriptStatement();
            statements.Execute(false);
        }
        // The table script is one span; each data script's batches of 250 are timed from the end of the
        // batch before, status text included.
        std::chrono::microseconds markUs = MicroCount();
        job.RecordSpan(QStringLiteral("Tables"), TSpanKind::Execute, 1, markUs - startUs);
        host.Progress(linesDone);
        testLine = QStringLiteral("ATable created - 0 records");
        host.AddTestLine(testLine);
        logLine = QStringLiteral("  %1").arg(testLine);
        host.AddLogLine(logLine);

        int total = 0;
        for (int j = 1; j <= kDataScripts; ++j) {
            files.Load(j, script);
            const int count = script.Count();
            index = 0;
            int records = 0;
            int batch = std::min(kBatchSize, count);
            const QString step = QStringLiteral("Table%1").arg(j);
            int batchIndex = 0;
            int markRecords = 0;
            while (index < count) {
                engine.StartBenchTransaction();
                inTransaction = true;
                for (int i = 0; i < batch; ++i) {
                    job.CheckStop();
                    statements.LoadJoined(script.Statement(index));
                    statements.Execute(false); // the job counts the INSERT lines
                    if (IsRecordLine(script.Line(index)))
                        ++records;
                    ++index;
                }
                if (count - index < batch)
                    batch = count - index;
                engine.CommitBenchTransaction();
                inTransaction = false;
                job.CommittedRecords = total + records;
                host.ShowStatus(QStringLiteral(" Table%1: INSERT transactions executing - %2 records processed")
                                    .arg(j)
                                    .arg(records));
                const std::chrono::microseconds nowUs = MicroCount();
                job.RecordSpan(step, TSpanKind::Batch, ++batchIndex, nowUs - markUs, records - markRecords);
                markUs = nowUs;
                markRecords = records;
                host.Progress(linesDone + index);
            }
            total += records;
            linesDone += count;
            testLine = QStringLiteral("Table%1 created - %2 records").arg(j).arg(records);
            host.AddTestLine(testLine);
            logLine = QStringLiteral("  %1").arg(testLine);
            host.AddLogLine(logLine);
        }

        const uint32_t elapsed = TickCount() - start;
        job.State.ExecTime = int(elapsed);
        testLine = QStringLiteral("\r\nTest tables generated in %1 sec - %2 records processed.")
                       .arg(FormatFloat(QStringLiteral("#,0"), elapsed / 1000.0))
                       .arg(total);
        host.AddTestLine(testLine);
        logLine = QStringLiteral("%1: Test tables generated in %2 sec - %3 records processed.")
                      .arg(DateTimeToStr(QDateTime::currentDateTime()),
                           FormatFloat(QStringLiteral("#,#0.000"), elapsed / 1000.0))
                      .arg(total);
    } catch (...) {
        failed = true;
        job.SettleStop();
        if (inTransaction) {
            try {
                engine.RollbackBenchTransaction();
            } catch (...) {
                // The error being reported is the one that counts; a connection that is gone has no batch left.
            }
        }
        ReportCurrentException([&](const Exception& e) {
            if (job.StopRequested()) {
                // Whatever ended the work (the interrupted call, or the check between lines) is the stop.
                logLine = QStringLiteral("%1: %2").arg(DateTimeToStr(QDateTime::currentDateTime()), job.StopLine());
            } else if (dynamic_cast<const EDatabaseError*>(&e)) {
                const QString line = index < script.Count() ? script.Line(index).trimmed().toString() : QString();
                testLine = QStringLiteral("Error line %1: %2").arg(index + 1).arg(line);
                host.AddTestLine(testLine);
                host.ShowTestPage();
                logLine = QStringLiteral("The query was interrupted by an execution error.");
            } else if (!dynamic_cast<const EAbort*>(&e)) {
                // Any other error (a script that cannot be read) says itself what went wrong and where; the
                // line the job logged last must not be logged a second time.
                logLine = e.Message;
            }
            job.ReportError(e);
        });
    }
    // The closing step runs whether the work went well or not; its own error is shown only when it did, so
    // that a failed job shows one error.
    try {
        statements.Load(QString());
    } catch (...) {
        if (!failed)
            job.ReportCurrentError();
    }
    job.EndRecord();
    host.AddLogLine(logLine);
}
