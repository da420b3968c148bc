#pragma once
// A query of an engine with sessions: it works on the database registered under its session name and
// database name.
#include "db/DataSet.h"

class TSessionQuery : public TDataSet {
public:
    explicit TSessionQuery(TComponent* owner = nullptr) : TDataSet(owner) {}

    QString SessionName;
    QString DatabaseName;

    TCustomDatabase& Database() override;

private:
    // The database found last and what it was found by, so that a query run once per record does not
    // search the registry each time. The copies of the names share their characters with the names they
    // were taken from, so an unchanged name is told by its characters' address alone.
    TCustomDatabase* found_ = nullptr;
    uint64_t foundGeneration_ = 0;
    QString foundSession_;
    QString foundDatabase_;
    QString foundName_; // the database's own name when it was found
};
