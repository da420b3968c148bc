#pragma once
// What the statement operations show or ask outside themselves. The window shows the preparation in its
// status bar and in the Run SQL hint and keeps the SQL/Script choice; a run without a window ignores the
// shows and answers the asks.
#include <QString>

class TStatementHost {
public:
    virtual ~TStatementHost() = default;

    // The SQL Center's choice of script mode; read from any thread, without waiting.
    virtual bool ScriptMode() const = 0;
    // A SELECT was loaded in script mode: the choice goes back to SQL.
    virtual void LeaveScriptMode() = 0;
    // The statement was prepared (queryStateText: "<query> Prepared") or unprepared.
    virtual void StatementPrepared(const QString& queryStateText) = 0;
    virtual void StatementUnprepared() = 0;
    // A statement failed: the status texts are cleared.
    virtual void ClearStatus() = 0;
    // A job is running: range parameters are then filled without showing them in the status texts.
    virtual bool JobRunning() const = 0;
};
