#pragma once
// The engine operations of the current back-end that the window and the jobs use: table checks, the bench
// transaction bracket and the RequestLive setting.
#include <QString>

class TEngineBackEnd;

class TEngineOperations {
public:
    // The back-end the operations and the jobs work on; whoever sets it owns the back-end and keeps it
    // while they may use it (the window sets it together with its own engine).
    TEngineBackEnd* CurrentEngine = nullptr;

    // The record count of the table on the current engine; 0 when the engine name matches none.
    int TableRecordCount(const QString& tableName);
    // True when "select * from <table>" opens on the lookup query (asked for no rows, so that none are read
    // whatever the table holds); any error means false.
    bool TableExists(const QString& tableName);
    // True when the test tables hold records, so that Create Test Data would drop them: ATable and Table1 to
    // Table6 are counted in turn (lastCount follows each count) and the last decides; a table that cannot be
    // counted means false.
    bool TestTablesFilled(int& lastCount);

    void StartBenchTransaction();
    void CommitBenchTransaction();
    void RollbackBenchTransaction();

    // Ends the engine call in flight on the current engine's database (any thread; no engine: nothing).
    void Interrupt();
    // Forgets an interruption no call took up (on the thread that runs the engine's work).
    void ClearInterrupt();

    // The main query's RequestLive := the checked state of the RequestLive command.
    void ApplyRequestLive(bool checked);
};
