#include "db/Database.h"

#include "db/DataSet.h"

#include <algorithm>

TCustomDatabase::~TCustomDatabase()
{
    // Datasets that outlive their database lose their statements, never their memory.
    for (TDataSet* ds : datasets_) {
        ds->Close();
        ds->releaseStatement();
        ds->boundTo_ = nullptr;
    }
    datasets_.clear();
}

db::Connection& TCustomDatabase::Connection()
{
    if (!conn_)
        conn_ = OpenConnection();
    return *conn_;
}

void TCustomDatabase::CloseConnection()
{
    const std::vector<TDataSet*> bound = datasets_;
    for (TDataSet* ds : bound) {
        ds->Close();
        ds->releaseStatement();
    }
    conn_.reset();
}

void TCustomDatabase::StartTransaction() { Connection().begin(); }
void TCustomDatabase::Commit() { Connection().commit(); }
void TCustomDatabase::Rollback() { Connection().rollback(); }

void TCustomDatabase::attach(TDataSet* ds)
{
    if (std::find(datasets_.begin(), datasets_.end(), ds) == datasets_.end())
        datasets_.push_back(ds);
}

void TCustomDatabase::detach(TDataSet* ds)
{
    datasets_.erase(std::remove(datasets_.begin(), datasets_.end(), ds), datasets_.end());
}
