#pragma once
// The DBISAM back-end: its session, database, main and lookup queries and data source, on SQLite.
#include "engines/EngineBackEnd.h"

class TDBISAMSession;
class TDBISAMDatabase;
class TDBISAMQuery;

class TDBISAM : public TEngineBackEnd {
public:
    explicit TDBISAM(TComponent* owner = nullptr);
    ~TDBISAM() override;

    TDBISAMSession* Session = nullptr;
    TDBISAMDatabase* Database = nullptr;
    TDBISAMQuery* MainQuery = nullptr;
    TDBISAMQuery* LookupQuery = nullptr;
    TDataSource* DataSource = nullptr;

    TDataSet* MainDataSet() const override;
    TDataSet* LookupDataSet() const override;
    TCustomDatabase* DatabaseComponent() const override;
    TDataSource* DataSourceComponent() const override { return DataSource; }
    TEngineSettings EngineSettings() override;

    QString Title() const override;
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
    void CreateComponents();
    void ConnectFolder(const QString& folder) override;
};
