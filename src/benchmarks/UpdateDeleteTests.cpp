// Jobs 6 and 7: one set-oriented statement over the whole of ATable, loaded, prepared and executed once;
// the time covers all three, the count is the rows the engine reports as affected.
#include "benchmarks/JobSteps.h"
#include "core/MainForm.h"
#include "query/QueryThread.h"

#include "db/DataSet.h"
#include "rtl/Timer.h"

#include <QDateTime>

namespace {

// Runs the update test and the delete test through one routine, where a SetKind picks the name,
// the statement and whether a parameter is bound. Status and header come first, then the guarded
// load, prepare and execute, then the clearing of the statement and the log line.
enum class SetKind { Update, Delete };

QString updateStatement()
{
    QString sql = QStringLiteral("UPDATE ATable SET ");
    // arg replaces both %1 marks at once, so i = 3 gives SField3 = 'SField3 New value'. Each pair
    // ends in a comma because TLastUpdate still follows the eighth.
    for (int i = 1; i <= 8; ++i)
        sql += QStringLiteral("SField%1 = 'SField%1 New value', ").arg(i);
    return sql + QStringLiteral("TLastUpdate = :p0");
}

void runSetTest(TQueryThread& thread, SetKind kind)
{
    TMainForm* f = thread.Form();
    const bool update = kind == SetKind::Update;
    const QString name = update ? QStringLiteral("SQL Update Test") : QStringLiteral("SQL Delete Test");
    thread.StatusText = QStringLiteral(" ATable: %1 executing...").arg(name);
    thread.ShowStatus();
    AddTestHeader(thread, name);
    const uint32_t start = TickCount();
    RunGuarded(thread, [&] {
        f->LoadStatement(update ? updateStatement() : QStringLiteral("DELETE FROM ATable WHERE ID > 0"));
        f->PrepareStatement();
        // The delete text holds no parameter, so index 0 is touched for the update alone, between
        // prepare and execute.
        if (update)
            f->MainDataSet->Params[0].SetAsDateTime(QDateTime::currentDateTime());
        f->ExecuteStatement();
        f->ExecTime = int(TickCount() - start);
        f->RecordCount = f->MainDataSet->RowsAffected();
        thread.LogLine = ExecutionTimeLine(uint32_t(f->ExecTime), f->RecordCount);
    });
    ClearStatement(thread);
    thread.AddLogLine();
}

} // namespace

void TQueryThread::DoUpdateTest() { runSetTest(*this, SetKind::Update); }

void TQueryThread::DoDeleteTest() { runSetTest(*this, SetKind::Delete); }
