// The Query Performance Test: the 25 numbered queries, each prepared once and opened ten times. Only the
// preparation and the ten open-and-count spans are timed; the details go to the log, one summary line per
// query to the test pane, and the closing line sums every timed span.
#include "core/MainForm.h"
#include "query/QueryThread.h"

#include "rtl/Exceptions.h"
#include "rtl/Files.h"
#include "rtl/Format.h"
#include "rtl/Strings.h"

#include <QDateTime>
#include <cstdint>

namespace {

const int kQueryCount = 25;
const int kOpenings = 10;

QString SecondsText(double seconds) { return FormatFloat(QStringLiteral("#,#0.000"), seconds); }

QString Seconds(uint32_t ms) { return SecondsText(ms / 1000.0); }

QString Now() { return DateTimeToStr(QDateTime::currentDateTime()); }

// The whole file as its lines; a file that cannot be read is an error of the test.
void ReadQueryFile(const QString& fileName, TStrings& lines)
{
    lines.SetText(QString::fromLocal8Bit(ReadWholeFile(fileName)));
}

} // namespace

void TQueryThread::DoQueryTest()
{
    TMainForm* f = Form();
    LogLine = QStringLiteral("Query Performance Benchmarks - %1\r\n").arg(f->EngineTitle);
    AddLogLine();

    TStrings fileLines;
    uint32_t grandTotal = 0;
    bool failed = false;
    try {
        for (int n = 1; n <= kQueryCount; ++n) {
            LogLine = QStringLiteral("Query # %1:").arg(n);
            AddLogLine();
            ReadQueryFile(QStringLiteral("%1Query%2.SQL").arg(f->QueryScriptFolder(n)).arg(n), fileLines);
            StatusText = QStringLiteral(" Query Performance Test - executing Query # %1").arg(n);
            ShowStatus();

            f->LoadStatement(fileLines.Text());
            f->PrepareStatement();
            uint32_t queryTotal = uint32_t(f->PrepareTime);

            // A query without a range shows the values the last fill left.
            if (f->PStop != 0)
                LogLine = QStringLiteral("P_START = %1, P_STOP = %2").arg(f->PStart).arg(f->PStop);
            else
                LogLine = QStringLiteral("P_START = %1").arg(f->PStart);
            AddLogLine();
            LogLine = QStringLiteral("  Prepare time: %1 sec").arg(Seconds(uint32_t(f->PrepareTime)));
            AddLogLine();

            // Every opening counts; none is taken as a warm-up.
            for (int r = 1; r <= kOpenings; ++r) {
                f->OpenStatement();
                queryTotal += uint32_t(f->ExecTime);
                LogLine = QStringLiteral("  Opening time repeat %1: %2 sec")
                              .arg(r)
                              .arg(Seconds(uint32_t(f->ExecTime)));
                AddLogLine();
            }
            grandTotal += queryTotal;

            LogLine = QStringLiteral("Total execution time: %1 sec").arg(Seconds(queryTotal));
            AddLogLine();
            // The preparation is spread over the openings; the count is the last opening's.
            LogLine = QStringLiteral("Average execution time: %1 sec - %2 records")
                          .arg(SecondsText(queryTotal / 1000.0 / kOpenings))
                          .arg(f->RecordCount);
            TestLine = QStringLiteral("Query #%1:  %2").arg(n).arg(LogLine);
            AddTestLine();
            LogLine += QStringLiteral("\r\n");
            AddLogLine();
        }
        LogLine = QStringLiteral("%1: Query Performance Test completed - Elapsed time %2 sec.")
                      .arg(Now(), Seconds(grandTotal));
    } catch (...) {
        failed = true;
        TestLine = QStringLiteral("The query was interrupted by an execution error.");
        AddTestLine();
        LogLine = QStringLiteral("%1: %2").arg(Now(), TestLine);
        ReportCurrentException([this](const Exception& e) { HandleThreadException(e); });
    }

    // Unprepares the last query and closes its result. An error here must not escape the worker; it is
    // shown only when the test itself went well, so that a failed test shows one error.
    try {
        f->LoadStatement(QString());
    } catch (...) {
        if (!failed)
            ReportCurrentException([this](const Exception& e) { HandleThreadException(e); });
    }
    fileLines.Clear();
    AddLogLine();
}
