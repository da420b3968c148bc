#pragma once
// The DBISAM slot's components, on SQLite: session, database (a folder with one database file) and query
// (with script execution).
#include "db/Database.h"
#include "db/Session.h"
#include "db/SessionQuery.h"

#include <functional>

class Exception;

class TDBISAMSession : public TSessionBase {
public:
    explicit TDBISAMSession(TComponent* owner = nullptr) : TSessionBase(owner) {}
    int LanguageID = 0;
    int SortID = 0;
};

class TDBISAMDatabase : public TCustomDatabase {
public:
    explicit TDBISAMDatabase(TComponent* owner = nullptr) : TCustomDatabase(owner) {}
    ~TDBISAMDatabase() override;

    QString Directory;
    QString SessionName() const { return sessionName_; }
    void SetSessionName(const QString& name);
    QString EngineVersion() const { return QStringLiteral("2.05"); }

    void Open() { Connection(); }
    void Close() { CloseConnection(); }

    // Transactions with the engine's own texts for a missing or a second transaction.
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;

protected:
    std::unique_ptr<db::Connection> OpenConnection() override;

private:
    QString sessionName_;
};

class TDBISAMQuery : public TSessionQuery {
public:
    explicit TDBISAMQuery(TComponent* owner = nullptr) : TSessionQuery(owner) {}

    TStrings SQLScript;
    // A statement of the script failed; clearing the flag goes on with the next statement.
    std::function<void(TDBISAMQuery* sender, const Exception& e, bool& abortScript)> OnScriptError;

    // Runs SQLScript statement by statement; returns the rows affected summed over the script.
    int ExecScript();
    // Whether the open result is live (editable).
    bool ResultIsLive() const { return CanModify(); }

    db::SqlDialect Dialect() const override { return db::SqlDialect::Sqlite; }
};
