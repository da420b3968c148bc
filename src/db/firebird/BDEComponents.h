#pragma once
// The BDE slot's components, on Firebird embedded: session, database (a folder named by its "Path="
// parameter, holding one database file) and query.
#include "db/Database.h"
#include "db/Session.h"
#include "db/SessionQuery.h"
#include "rtl/Strings.h"

// Firebird has no dirty read: tiDirtyRead and tiReadCommitted both run as read committed (the nearest the
// engine offers), tiRepeatableRead as snapshot. The property reads back what was set.
enum TTransIsolation { tiDirtyRead, tiReadCommitted, tiRepeatableRead };

class TSession : public TSessionBase {
public:
    explicit TSession(TComponent* owner = nullptr) : TSessionBase(owner) {}
    bool SQLHourGlass = true; // the busy cursor while a statement runs
};

class TDatabase : public TCustomDatabase {
public:
    explicit TDatabase(TComponent* owner = nullptr) : TCustomDatabase(owner) {}
    ~TDatabase() override;

    QString DriverName;
    TStrings Params; // "Path=<folder>"
    bool KeepConnection = true;
    bool LoginPrompt = true;
    TTransIsolation TransIsolation = tiReadCommitted;

    QString SessionName() const { return sessionName_; }
    void SetSessionName(const QString& name);
    // The folder of the "Path=" parameter; empty when there is none.
    QString Path() const;

    void Open() { Connection(); }
    void Close() { CloseConnection(); }

    // Starts a transaction with the isolation TransIsolation maps to.
    void StartTransaction() override;

protected:
    std::unique_ptr<db::Connection> OpenConnection() override;

private:
    QString sessionName_;
};

class TQuery : public TSessionQuery {
public:
    explicit TQuery(TComponent* owner = nullptr) : TSessionQuery(owner) {}

    db::SqlDialect Dialect() const override { return db::SqlDialect::Firebird; }
};
