#pragma once
// What the back-ends of the engines with sessions (TDBISAM and TBDE) share: a session under a name of its
// own, a database registered under that name, main and lookup queries that find the database by the
// session's and the database's name, and a data source. Each back-end names them and sets what only its
// engine has; the components are made with the back-end and go with it.
#include "db/DataSource.h"
#include "engines/EngineBackEnd.h"

#include <QString>
#include <memory>

// The names a back-end with a session gives its components.
struct TSessionComponentNames {
    QString session;      // the session's Name
    QString database;     // the database's Name
    QString databaseName; // its DatabaseName, by which the queries find it
    QString mainQuery;    // the main query's Name
    QString lookupQuery;  // the lookup query's Name
};

template <class TSessionT, class TDatabaseT, class TQueryT>
class TSessionBackEnd : public TEngineBackEnd {
public:
    // They go in the reverse of this order: the queries let go of their statements before the database
    // closes, the database leaves the session's name before the session goes, and the data source goes last.
    const std::unique_ptr<TDataSource> DataSource;
    const std::unique_ptr<TSessionT> Session;
    const std::unique_ptr<TDatabaseT> Database;
    const std::unique_ptr<TQueryT> LookupQuery;
    const std::unique_ptr<TQueryT> MainQuery;

    TDataSet* MainDataSet() const override { return MainQuery.get(); }
    TDataSet* LookupDataSet() const override { return LookupQuery.get(); }
    TCustomDatabase* DatabaseComponent() const override { return Database.get(); }
    TDataSource* DataSourceComponent() const override { return DataSource.get(); }

protected:
    // The back-end named slot, its components named by names, its session by sessionName (unique in the
    // process).
    TSessionBackEnd(const QString& slot, const TSessionComponentNames& names, const QString& sessionName)
        : TEngineBackEnd(nullptr), DataSource(std::make_unique<TDataSource>()),
          Session(std::make_unique<TSessionT>(this)), Database(std::make_unique<TDatabaseT>(this)),
          LookupQuery(std::make_unique<TQueryT>(this)), MainQuery(std::make_unique<TQueryT>(this))
    {
        Name = slot;
        Session->AutoSessionName = false;
        Session->Name = names.session;
        Session->SetSessionName(sessionName);
        Database->DatabaseName = names.databaseName;
        Database->Name = names.database;
        Database->SetSessionName(Session->SessionName());
        SetUpQuery(*MainQuery, names.mainQuery);
        SetUpQuery(*LookupQuery, names.lookupQuery);
    }

private:
    void SetUpQuery(TQueryT& query, const QString& name)
    {
        query.Name = name;
        query.RequestLive = true;
        query.SessionName = Session->SessionName();
        query.DatabaseName = Database->DatabaseName;
    }
};
