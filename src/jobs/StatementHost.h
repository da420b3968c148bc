#pragma once
// What the statement operations show or ask outside themselves. The window shows the preparation in its
// status bar and in the Run SQL hint and keeps the SQL/Script choice; a host without a window keeps the
// plain defaults: no script mode, nothing shown, and only jobs run.
#include <QString>

class TStatementHost {
public:
    virtual ~TStatementHost() = default;

    // The SQL Center's choice of script mode; read from any thread, without waiting.
    virtual bool ScriptMode() const { return false; }
    // A SELECT was loaded in script mode: the choice goes back to SQL.
    virtual void LeaveScriptMode() {}
    // The statement was prepared (queryStateText: "<query> Prepared") or unprepared.
    virtual void StatementPrepared(const QString& queryStateText) { (void)queryStateText; }
    virtual void StatementUnprepared() {}
    // A statement failed: the status texts are cleared.
    virtual void ClearStatus() {}
    // A job is running: range parameters are then filled without showing them in the status texts. A host
    // without a window runs statements in jobs only.
    virtual bool JobRunning() const { return true; }
};
