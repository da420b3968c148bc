#pragma once
// What the window holds in CurrentEngine: one of TDBISAM, TBDE or TAds. Whatever differs between the
// engines is a virtual operation here, answered by each back-end on its own components; nothing outside the
// back-ends asks which engine it has.
#include "engines/EngineSettings.h"
#include "rtl/Component.h"
#include "rtl/FolderLock.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class Exception;
class TDataSet;
class TDataSource;
class TCustomDatabase;

class TEngineBackEnd : public TComponent {
public:
    explicit TEngineBackEnd(TComponent* owner = nullptr) : TComponent(owner) {}

    QString EngineName;
    QString EngineVersion;

    // The components every engine has, seen through the shared dataset and database classes.
    virtual TDataSet* MainDataSet() const = 0;
    virtual TDataSet* LookupDataSet() const = 0;
    virtual TCustomDatabase* DatabaseComponent() const = 0;
    virtual TDataSource* DataSourceComponent() const = 0;

    // The number of records "select * from <table>" returns on LookupQuery; a missing table raises.
    int TableRecordCount(const QString& tableName);

    // Closes the database and opens it on the folder (for Advantage, a path or a remote server's name).
    // It may run on a thread of its own; a connect that can be given up watches db/ConnectCancel.h.
    // The back-end holds the folder's lock (rtl/FolderLock.h) from its connect to the folder until it
    // connects to another or is destroyed: a folder another program of ours works in is refused before the
    // database is touched, and a refused or failed connect keeps the lock of the folder used before.
    void Connect(const QString& folder);
    // What a connect to the folder reaches, as the user knows it: the folder, or a remote server's host.
    virtual QString ConnectTarget(const QString& folder) const { return folder; }
    // The engine's title in the window's caption; for Advantage it names the connection type, so it is known
    // only once connected.
    virtual QString Title() const = 0;

    // The bench transaction around a batch of a test's records; engines that do not take part do nothing.
    virtual void StartBenchTransaction() = 0;
    virtual void CommitBenchTransaction() = 0;
    virtual void RollbackBenchTransaction() = 0;

    // Script execution of the main query: only engines that split a script themselves offer it.
    virtual bool RunsScripts() const { return false; }
    // The main query's script := text (engines without scripts ignore it).
    virtual void SetScriptText(const QString& text) { (void)text; }
    // Runs the script; the rows affected summed over its statements. Raises on an engine without scripts.
    virtual int ExecScript();
    // Asked when a statement of a script fails; true ends the script there, false goes on with the next.
    virtual void SetScriptErrorQuestion(std::function<bool(const Exception&)> askAbort) { (void)askAbort; }
    // The milliseconds the question was open during the last ExecScript: the user's time, not the engine's.
    uint32_t ScriptQuestionTime() const { return scriptQuestionMs_; }

    // True when the text holds more than one statement (a semicolon followed by more than blanks and
    // comments), by the engine's own rule where it has one. The default reads quotes and comments only: it
    // may take a body with semicolons (a procedure's) for several statements.
    virtual bool HoldsSeveralStatements(const QString& text) const;

    // True when the engine has its own copy of the numbered query file n in its folder of the scripts.
    virtual bool HasOwnQueryFile(int n) const
    {
        (void)n;
        return false;
    }
    // Called before each statement of the table script of Create Test Data.
    virtual void BeforeTableScriptStatement() {}

    // How long a statement waits for a lock another connection holds before it fails as busy, on engines
    // whose connections are told so one by one (SQLite); the others wait as their engine does.
    virtual void SetBusyTimeout(int ms) { (void)ms; }

    // The clients a test may connect at once beside the connections already there; -1 when the engine
    // sets no limit. Asks the server: call it only while no job uses the back-end.
    virtual int ClientRoom() { return -1; }

    // The server the back-end's connection ended up on, for a run of many clients whose connection string
    // names several: its "host:port" and whether it is the "primary" or a "standby". Empty for an engine
    // without a server and for the private local server. Asks the server: call it only while no job uses
    // the back-end. Engine errors raise.
    virtual TServerPlacement ServerPlacement() { return {}; }

    // The real engine behind the slot, its version, the connection and the settings that change timings,
    // read from the connected engine (connecting first when it is not). Engine errors raise.
    virtual TEngineSettings EngineSettings() = 0;
    // The engine and version of the server the back-end is connected to, with the kind of connection
    // ("PostgreSQL 15.10 (local)"); empty for an engine without a server and while not connected. Asks the
    // server nothing: call it only while no job uses the back-end.
    virtual QString ServerVersion() const { return QString(); }

protected:
    uint32_t scriptQuestionMs_ = 0;

    // Connect's work on the engine's own components, with the folder's lock already held.
    virtual void ConnectFolder(const QString& folder) = 0;

    // Every row of a statement without parameters, each value as text (null as empty text), run on a
    // statement of its own so that the main and lookup queries stay as they are.
    std::vector<QStringList> QueryRows(const QString& sql);
    // The first value of the first row; empty text when there is none.
    QString QueryValue(const QString& sql);

private:
    // Let go after the derived back-end has closed its database.
    TFolderLock folderLock_;
};

// "<prefix>_<day number><milliseconds since midnight>_<n>", the day number counting 1 January of the year 1 as
// 1, and n counting the names made in this process: no two names of the process are the same.
QString MakeUniqueSessionName(const QString& prefix);
