#pragma once
// The Advantage back-end: its connection, main and lookup queries and data source (no session), on
// PostgreSQL: a private local server per database folder, or a remote server named by the folder.
#include "engines/EngineBackEnd.h"

class TAdsConnection;
class TAdsQuery;

class TAds : public TEngineBackEnd {
public:
    explicit TAds(TComponent* owner = nullptr);
    ~TAds() override;

    TAdsConnection* Database = nullptr;
    TAdsQuery* MainQuery = nullptr;
    TAdsQuery* LookupQuery = nullptr;
    TDataSource* DataSource = nullptr;

    TDataSet* MainDataSet() const override;
    TDataSet* LookupDataSet() const override;
    TCustomDatabase* DatabaseComponent() const override;
    QString ServerVersion() const override;
    TDataSource* DataSourceComponent() const override { return DataSource; }
    TEngineSettings EngineSettings() override;

    QString ConnectTarget(const QString& folder) const override;
    QString Title() const override;
    void StartBenchTransaction() override;
    void CommitBenchTransaction() override;
    void RollbackBenchTransaction() override;
    bool HasOwnQueryFile(int n) const override;
    // Each statement of the table script runs on a freshly opened connection.
    void BeforeTableScriptStatement() override;

    // "Advantage ALS 5.7" on a local connection, "Advantage ADS 5.7" on any other.
    QString EngineTitle() const;

private:
    void CreateComponents();
    void ConnectFolder(const QString& folder) override;
};
