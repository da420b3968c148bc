#pragma once
// The Advantage back-end: its connection, main and lookup queries and data source (no session), on
// PostgreSQL: a private local server per database folder, or a remote server named by the folder.
#include "db/DataSource.h"
#include "db/postgres/AdsComponents.h"
#include "engines/EngineBackEnd.h"

#include <memory>

class TAds : public TEngineBackEnd {
public:
    explicit TAds(TComponent* owner = nullptr);

    // Made with the back-end and gone with it, in the reverse of this order: the queries let go of their
    // statements before the connection closes (and stops the local servers it started), the data source
    // goes last.
    const std::unique_ptr<TDataSource> DataSource;
    const std::unique_ptr<TAdsConnection> Database;
    const std::unique_ptr<TAdsQuery> LookupQuery;
    const std::unique_ptr<TAdsQuery> MainQuery;

    TDataSet* MainDataSet() const override { return MainQuery.get(); }
    TDataSet* LookupDataSet() const override { return LookupQuery.get(); }
    TCustomDatabase* DatabaseComponent() const override { return Database.get(); }
    TDataSource* DataSourceComponent() const override { return DataSource.get(); }
    QString ServerVersion() const override;
    TEngineSettings EngineSettings() override;

    QString ConnectTarget(const QString& folder) const override;
    QString Title() const override;
    void StartBenchTransaction() override;
    void CommitBenchTransaction() override;
    void RollbackBenchTransaction() override;
    bool HasOwnQueryFile(int n) const override;
    // max_connections less the connections kept for superusers and those of clients already connected.
    int ClientRoom() override;
    TServerPlacement ServerPlacement() override;
    // Each statement of the table script runs on a freshly opened connection.
    void BeforeTableScriptStatement() override;

    // "Advantage ALS 5.7" on a local connection, "Advantage ADS 5.7" on any other.
    QString EngineTitle() const;

private:
    void ConnectFolder(const QString& folder) override;
};
