/*
 * Drives each workload through the main data set of the current engine, the counterpart of the raw
 * engine calls. Every function sets its SQL text, runs it and clears the text again, because they
 * all share that one data set. The two filling functions group rows into bench transactions; the
 * others issue their statement without opening one. The caller must have set CurrentEngine first.
 */
#include "Workloads.h"

#include "RawEngine.h"

#include "db/DataSet.h"
#include "engines/EngineBackEnd.h"
#include "engines/EngineOperations.h"

#include <QDateTime>

// Parameters are reached by position from 0, so :p1 is Params[0] and :p9 is Params[8].
const char* const kInsertSql = "INSERT INTO ATable (SField1, SField2, SField3, SField4, SField5, SField6, SField7, "
                               "SField8, TLastUpdate)Values(:p1, :p2, :p3, :p4, :p5, :p6, :p7, :p8, :p9)";
const char* const kUpdateSql = "UPDATE ATable SET SField1 = 'SField1 New value', SField2 = 'SField2 New value', "
                               "SField3 = 'SField3 New value', SField4 = 'SField4 New value', SField5 = 'SField5 "
                               "New value', SField6 = 'SField6 New value', SField7 = 'SField7 New value', SField8 "
                               "= 'SField8 New value', TLastUpdate = :p0";
const char* const kDeleteSql = "DELETE FROM ATable WHERE ID > 0";
const char* const kTraversalSql = "select * from ATable";
const char* const kAppendSql = "Select * from ATable order by ID";

namespace {

const QString kValues[8] = {QStringLiteral("Field1 Test value"), QStringLiteral("Field2 Test value"),
                            QStringLiteral("Field3 Test value"), QStringLiteral("Field4 Test value"),
                            QStringLiteral("Field5 Test value"), QStringLiteral("Field6 Test value"),
                            QStringLiteral("Field7 Test value"), QStringLiteral("Field8 Test value")};

} // namespace

// Prepares once and executes once per row, with all nine parameters set anew each time.
void LayerInsert(TEngineOperations& ops, int count)
{
    TDataSet& q = *ops.CurrentEngine->MainDataSet();
    q.SetSQLText(QString::fromLatin1(kInsertSql));
    q.Prepare();
    StampSource stamps(Stamps::EachRow);
    int added = 0;
    // A count under 250 fits in one batch, and a count of 0 never enters the loop.
    int batch = count >= 250 ? 250 : count;
    while (added < count) {
        ops.StartBenchTransaction();
        for (int i = 0; i < batch; ++i) {
            for (int f = 0; f < 8; ++f)
                q.Params[f].SetAsString(kValues[f]);
            q.Params[8].SetAsDateTime(stamps.next());
            q.ExecSQL();
            ++added;
        }
        ops.CommitBenchTransaction();
        // Shrinks the last batch: of 600 rows, 500 are in after two batches, so the third takes
        // 100.
        if (count - added < batch)
            batch = count - added;
    }
    q.SetSQLText(QString());
}

// Adds the rows through an open, editable result set, with Insert, field values and Post for each
// row in place of an INSERT statement.
void LayerAppend(TEngineOperations& ops, int count)
{
    TDataSet& q = *ops.CurrentEngine->MainDataSet();
    // Set before the text and Open, so that the result set is requested as an editable one.
    q.RequestLive = true;
    q.SetSQLText(QString::fromLatin1(kAppendSql));
    q.Open();
    StampSource stamps(Stamps::EachRow);
    int added = 0;
    int batch = count >= 250 ? 250 : count;
    while (added < count) {
        ops.StartBenchTransaction();
        for (int i = 0; i < batch; ++i) {
            q.Insert();
            // Field 0 is left unset; the eight texts go to fields 1 to 8 and the stamp to field 9.
            for (int f = 0; f < 8; ++f)
                q.Fields(f + 1)->SetAsString(kValues[f]);
            q.Fields(9)->SetAsDateTime(stamps.next());
            q.Post();
            ++added;
        }
        ops.CommitBenchTransaction();
        if (count - added < batch)
            batch = count - added;
    }
    q.SetSQLText(QString());
}

int64_t LayerUpdate(TEngineOperations& ops)
{
    TDataSet& q = *ops.CurrentEngine->MainDataSet();
    q.SetSQLText(QString::fromLatin1(kUpdateSql));
    q.Prepare();
    q.Params[0].SetAsDateTime(QDateTime::currentDateTime());
    q.ExecSQL();
    // Read before the SQL text is cleared, while the data set still holds the executed statement.
    const int64_t n = q.RowsAffected();
    q.SetSQLText(QString());
    return n;
}

int64_t LayerDelete(TEngineOperations& ops)
{
    TDataSet& q = *ops.CurrentEngine->MainDataSet();
    q.SetSQLText(QString::fromLatin1(kDeleteSql));
    q.Prepare();
    q.ExecSQL();
    const int64_t n = q.RowsAffected();
    q.SetSQLText(QString());
    return n;
}

// Reads the whole table ten times and returns the row count of the last pass. The raw side is
// called with the same ten passes.
int64_t LayerTraversal(TEngineOperations& ops, bool extended)
{
    TDataSet& q = *ops.CurrentEngine->MainDataSet();
    q.RequestLive = true;
    q.SetSQLText(QString::fromLatin1(kTraversalSql));
    q.Prepare();
    int64_t rows = 0;
    for (int pass = 0; pass < 10; ++pass) {
        rows = 0;
        // Opened and closed in every pass, so each one runs the query again; only the preparation
        // is shared.
        q.Open();
        q.First();
        while (!q.Eof()) {
            // The extended form fetches every field as a variant and drops it, so the conversion
            // is paid for while plain traversal only moves the cursor.
            if (extended)
                for (int f = 0; f < q.FieldCount(); ++f)
                    (void)q.Fields(f)->AsVariant();
            ++rows;
            q.Next();
        }
        q.Close();
    }
    q.SetSQLText(QString());
    return rows;
}
