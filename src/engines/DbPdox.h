#pragma once
// The BDE back-end: its session, database, main and lookup queries and data source, on Firebird embedded.
#include "engines/EngineBackEnd.h"

class TSession;
class TDatabase;
class TQuery;

class TBDE : public TEngineBackEnd {
public:
    explicit TBDE(TComponent* owner = nullptr);
    ~TBDE() override;

    TSession* Session = nullptr;
    TDatabase* Database = nullptr;
    TQuery* MainQuery = nullptr;
    TQuery* LookupQuery = nullptr;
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

    static QString UniqueSessionName();

private:
    void CreateComponents();
    void ConnectFolder(const QString& folder) override;
};
