// Jobs 8 and 9: "select * from ATable" prepared once, then ten passes of open, first, next to the end and
// close, each timed; the extended test also reads every field of every record as a generic value.
#include "benchmarks/JobSteps.h"
#include "benchmarks/TraversalFigures.h"
#include "core/MainForm.h"
#include "query/QueryThread.h"

#include "db/DataSet.h"
#include "rtl/Format.h"
#include "rtl/Timer.h"

#include <QPlainTextEdit>

namespace {

// One pass over the open result; returns the records walked.
int walk(TDataSet& data, bool readFields)
{
    int counter = 0;
    data.First();
    while (!data.Eof()) {
        if (readFields) {
            const int fields = data.FieldCount();
            for (int i = 0; i < fields; ++i)
                (void)data.Fields(i)->AsVariant();
        }
        ++counter;
        data.Next();
    }
    return counter;
}

} // namespace

void TQueryThread::DoTraversalTest(bool extended)
{
    TMainForm* f = Form();
    const QString name = extended ? QStringLiteral("Extended Traversal Test") : QStringLiteral("Plain Traversal Test");
    AddTestHeader(*this, name);
    const int records = f->RecordCount; // ATable's count, taken before the prepare resets it
    RunGuarded(*this, [&] {
        f->LoadStatement(QStringLiteral("select * from ATable"));
        f->PrepareStatement();
        LogLine = PrepareTimeLine(uint32_t(f->PrepareTime), extended);
        AddLogLine();
        TDataSet& data = *f->MainDataSet;
        int counter = 0;
        for (int pass = 1; pass <= kTraversalPasses; ++pass) {
            StatusText = QStringLiteral(" ATable: %1 executing - loop %2").arg(name).arg(pass);
            ShowStatus();
            const uint32_t start = TickCount();
            data.Open();
            counter = walk(data, extended);
            data.Close();
            const uint32_t d = TickCount() - start;
            f->ExecTime = int(uint32_t(f->ExecTime) + d);
            TestLine = QStringLiteral("Traversal time loop %1: %2 sec")
                           .arg(pass)
                           .arg(FormatFloat(QStringLiteral("#,#0.000"), d / 1000.0));
            AddTestLine();
            LogLine = QStringLiteral("  %1").arg(TestLine);
            AddLogLine();
        }
        const TTraversalAverage average = TraversalAverage(uint32_t(f->PrepareTime), uint32_t(f->ExecTime));
        f->ExecTime = average.execTime;
        f->RecordCount = extended ? records : counter;
        LogLine = Stamped(QStringLiteral("Avg. traversal time %1 sec - %2 records processed.")
                              .arg(average.seconds)
                              .arg(f->RecordCount));
    });
    ClearStatement(*this);
    // The pass lines stay in the log; the Test Center is left empty, also after a failure.
    f->OnWindowThread([f] { f->TestMemo->clear(); });
    AddLogLine();
}
