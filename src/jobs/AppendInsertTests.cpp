// The Live Append Test adds records through the live result of ATable, the SQL Insert Test
// through one prepared INSERT. Both add the same records in bench transactions of 250 and time the whole run.
#include "db/DataSet.h"
#include "db/DatabaseError.h"
#include "engines/EngineBackEnd.h"
#include "engines/EngineOperations.h"
#include "jobs/Job.h"
#include "jobs/JobHost.h"
#include "jobs/JobSteps.h"
#include "jobs/StatementState.h"
#include "jobs/Statements.h"
#include "jobs/TestTable.h"
#include "rtl/Timer.h"

#include <QDateTime>

namespace {

constexpr int kBatchSize = 250;
// Highest field position written plus one, as positions count from 0 and ID holds position 0.
constexpr int kFieldsWritten = 10; // ID, SField1 to SField8, TLastUpdate

const QString kTestValues[8] = {QStringLiteral("Field1 Test value"), QStringLiteral("Field2 Test value"),
                                QStringLiteral("Field3 Test value"), QStringLiteral("Field4 Test value"),
                                QStringLiteral("Field5 Test value"), QStringLiteral("Field6 Test value"),
                                QStringLiteral("Field7 Test value"), QStringLiteral("Field8 Test value")};

enum class AddKind { LiveAppend, SqlInsert };

// Both kinds share the batching, timing and recording and differ only in how the statement is set
// up and how one record is added. The work runs in the first lambda given to RunGuarded; the
// second one rolls back whatever transaction the first left open.
void runAddTest(TJob& job, AddKind kind, const QString& name)
{
    TStatementState& s = job.State;
    TStatements& statements = job.Statements;
    TEngineOperations& engine = job.Engine;
    const bool append = kind == AddKind::LiveAppend;
    AddTestHeader(job, name);
    const QString step = append ? QStringLiteral("Append") : QStringLiteral("Insert");
    job.BeginRecord(name,
                    {{QStringLiteral("records"), job.Params.RecordCount}, {QStringLiteral("batch_size"), kBatchSize}});
    // Declared outside both lambdas because the first sets it and the second reads it.
    bool transactionOpen = false;
    QString logLine;
    RunGuarded(
        job, logLine,
        [&] {
            const int count = job.Params.RecordCount;
            const uint32_t start = TickCount();
            const std::chrono::microseconds startUs = MicroCount();
            TDataSet* data = engine.CurrentEngine->MainDataSet();
            if (append) {
                statements.Load(QStringLiteral("Select * from ATable order by ID"));
                data->Open();
                // Fields are reached by position below, so a table with 9 fields would have no
                // Fields(9); this stops the run before any transaction starts.
                if (data->FieldCount() < kFieldsWritten)
                    throw EDatabaseError(QStringLiteral("%1: ATable has %2 fields; the test writes to field %3.")
                                             .arg(data->Name)
                                             .arg(data->FieldCount())
                                             .arg(kFieldsWritten - 1));
            } else {
                // ID is left out of the column list. The nine parameters are later filled by
                // position, 0 to 8, so their order here must match the loop.
                statements.Load(QStringLiteral("INSERT INTO ATable (SField1, SField2, SField3, SField4, SField5, "
                                               "SField6, SField7, SField8, TLastUpdate)Values(:p1, :p2, :p3, :p4, "
                                               ":p5, :p6, :p7, :p8, :p9)"));
                statements.Prepare();
            }
            int added = 0;
            job.CommittedRecords = 0;
            job.Host.ProgressStart(count);
            // The size shrinks only for the last batch: 600 records go as 250, 250 and 100, and
            // 100 records as a single batch.
            int batch = count >= kBatchSize ? kBatchSize : count;
            // Each batch is timed from the end of the one before, its status text included.
            std::chrono::microseconds markUs = MicroCount();
            // This span covers loading the statement and opening or preparing it, which the batch
            // spans leave out.
            job.RecordSpan(step, TSpanKind::Prepare, 0, markUs - startUs);
            int batchIndex = 0;
            int markAdded = 0;
            while (added < count) {
                engine.StartBenchTransaction();
                // Set only once the start has returned, so a start that throws leads to no
                // rollback.
                transactionOpen = true;
                for (int i = 0; i < batch; ++i) {
                    job.CheckStop();
                    if (append) {
                        data->Insert();
                        // Field 0, the ID, is not assigned; field 1 takes kTestValues[0] and field
                        // 8 takes kTestValues[7].
                        for (int field = 1; field <= 8; ++field)
                            data->Fields(field)->SetAsString(kTestValues[field - 1]);
                        data->Fields(9)->SetAsDateTime(QDateTime::currentDateTime());
                        data->Post();
                    } else {
                        // The statement was prepared once before the loop, so each record only
                        // gives its parameters new values.
                        TParams& params = data->Params;
                        for (int p = 0; p < 8; ++p)
                            params[p].SetAsString(kTestValues[p]);
                        params[8].SetAsDateTime(QDateTime::currentDateTime());
                        statements.Execute(false); // the job counts the records it adds
                    }
                    ++added;
                }
                // The order matters: if the commit throws, transactionOpen is still true and
                // CommittedRecords still holds the last committed total. When the third batch of
                // 600 records fails, that total stays at 500, although added may already be
                // higher.
                engine.CommitBenchTransaction();
                transactionOpen = false;
                job.CommittedRecords = added;
                if (count - added < batch)
                    batch = count - added;
                job.Host.ShowStatus(
                    QStringLiteral(" ATable: %1 executing - %2 records processed").arg(name).arg(added));
                const std::chrono::microseconds nowUs = MicroCount();
                // The span's record count is the growth since the last mark: for the third batch
                // of 600 records, 600 - 500 = 100.
                job.RecordSpan(step, TSpanKind::Batch, ++batchIndex, nowUs - markUs, added - markAdded);
                markUs = nowUs;
                markAdded = added;
                job.Host.Progress(added);
            }
            // The total is taken from start, so it includes opening or preparing as well as every
            // batch. It comes from TickCount while the spans use MicroCount, so the two need not
            // agree exactly.
            s.ExecTime = int(TickCount() - start);
            s.RecordCount = added;
            logLine = ExecutionTimeLine(uint32_t(s.ExecTime), s.RecordCount);
        },
        [&] {
            if (transactionOpen)
                engine.RollbackBenchTransaction();
        });
    ClearStatement(job);
    job.EndRecord();
    job.Host.AddLogLine(logLine);
}

} // namespace

void AppendTestJob(TJob& job, const TTest& test) { runAddTest(job, AddKind::LiveAppend, QLatin1String(test.Title)); }

void InsertTestJob(TJob& job, const TTest& test) { runAddTest(job, AddKind::SqlInsert, QLatin1String(test.Title)); }
