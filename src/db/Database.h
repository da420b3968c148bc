#pragma once
// What the three engines' database components share: the driver connection, connecting on demand, the
// datasets that hold statements on it (released before the connection goes), and the transaction calls.
#include "db/Driver.h"
#include "rtl/Component.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class TDataSet;

class TCustomDatabase : public TComponent {
public:
    explicit TCustomDatabase(TComponent* owner = nullptr) : TComponent(owner) {}
    ~TCustomDatabase() override;

    QString DatabaseName;

    bool Connected() const { return conn_ != nullptr; }
    // The connection, opened first when there is none.
    db::Connection& Connection();
    // Releases every statement of the attached datasets, then the connection.
    void CloseConnection();

    virtual void StartTransaction();
    virtual void Commit();
    virtual void Rollback();
    bool InTransaction() const { return conn_ && conn_->inTransaction(); }

    // Ends the engine call in flight on the connection (see db::Connection::interrupt); any thread.
    void Interrupt();
    // Forgets an interruption no call took up; on the thread that uses the connection.
    void ClearInterrupt();

protected:
    // Creates the driver connection for the current settings; raises EDatabaseError on failure.
    virtual std::unique_ptr<db::Connection> OpenConnection() = 0;

private:
    friend class TDataSet;
    void attach(TDataSet* ds);
    void detach(TDataSet* ds);

    std::unique_ptr<db::Connection> conn_;
    // conn_ as another thread may see it: set once it is open, cleared (under the lock) before it goes.
    std::atomic<db::Connection*> interruptible_{nullptr};
    std::mutex interruptLock_;
    std::vector<TDataSet*> datasets_;
};
