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
};
