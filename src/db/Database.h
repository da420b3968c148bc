#pragma once
// What the three engines' database components share: the driver connection, connecting on demand, the
// datasets that hold statements on it (released before the connection goes), and the transaction calls.
#include "db/Driver.h"
#include "rtl/Component.h"

#include <memory>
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

protected:
    // Creates the driver connection for the current settings; raises EDatabaseError on failure.
    virtual std::unique_ptr<db::Connection> OpenConnection() = 0;

private:
    friend class TDataSet;
    void attach(TDataSet* ds);
    void detach(TDataSet* ds);

    std::unique_ptr<db::Connection> conn_;
    std::vector<TDataSet*> datasets_;
};
