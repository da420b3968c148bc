#pragma once
// The BDE back-end: its session, database, main and lookup queries and data source, on Firebird embedded.
#include "db/firebird/BDEComponents.h"
#include "engines/SessionBackEnd.h"

class TBDE : public TSessionBackEnd<TSession, TDatabase, TQuery> {
public:
    explicit TBDE(TComponent* owner = nullptr);

    TEngineSettings EngineSettings() override;

    QString Title() const override;
    void StartBenchTransaction() override;
    void CommitBenchTransaction() override;
    void RollbackBenchTransaction() override;

    static QString UniqueSessionName();

private:
    void ConnectFolder(const QString& folder) override;
};
