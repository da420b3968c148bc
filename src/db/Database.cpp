/*
 * Opens the driver connection on first use and tracks the datasets attached to it. Teardown has a
 * fixed order: datasets close and release their statements while the connection still lives, and
 * only then does it go. Interrupt reaches it through a separate atomic pointer, which is cleared
 * under the lock beforehand.
 */
#include "db/Database.h"

#include "db/DataSet.h"

#include <algorithm>

TCustomDatabase::~TCustomDatabase()
{
    {
        const std::lock_guard<std::mutex> lock(interruptLock_);
        interruptible_.store(nullptr);
    }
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
    if (!conn_) {
        conn_ = OpenConnection();
        interruptible_.store(conn_.get());
    }
    return *conn_;
}

void TCustomDatabase::Interrupt()
{
    // Held across the call too, so the connection cannot be destroyed between the load and
    // interrupt().
    const std::lock_guard<std::mutex> lock(interruptLock_);
    if (db::Connection* c = interruptible_.load())
        c->interrupt();
}

void TCustomDatabase::ClearInterrupt()
{
    if (conn_)
        conn_->clearInterrupt();
}

void TCustomDatabase::CloseConnection()
{
    // Walks a copy, since an attach or detach during the loop would invalidate iterators into
    // datasets_.
    const std::vector<TDataSet*> bound = datasets_;
    for (TDataSet* ds : bound) {
        ds->Close();
        ds->releaseStatement();
    }
    {
        // No interruption may reach the connection once it begins to go.
        const std::lock_guard<std::mutex> lock(interruptLock_);
        interruptible_.store(nullptr);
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
