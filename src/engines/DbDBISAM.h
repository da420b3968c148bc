#pragma once
// The DBISAM back-end: its session, database, main and lookup queries and data source, on SQLite.
#include "db/sqlite/DBISAMComponents.h"
#include "engines/SessionBackEnd.h"

class TDBISAM : public TSessionBackEnd<TDBISAMSession, TDBISAMDatabase, TDBISAMQuery> {
public:
    explicit TDBISAM(TComponent* owner = nullptr);

    TEngineSettings EngineSettings() override;

    QString Title() const override;
    void SetBusyTimeout(int ms) override;
    void StartBenchTransaction() override;
    void CommitBenchTransaction() override;
    void RollbackBenchTransaction() override;
    bool RunsScripts() const override { return true; }
    void SetScriptText(const QString& text) override;
    int ExecScript() override;
    // By the engine's own rule for where a statement of a script ends.
    bool HoldsSeveralStatements(const QString& text) const override;
    void SetScriptErrorQuestion(std::function<bool(const Exception&)> askAbort) override;

    static QString UniqueSessionName();

private:
    void ConnectFolder(const QString& folder) override;
};
