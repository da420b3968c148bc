#pragma once
// What the window holds in CurrentEngine: one of TDBISAM, TBDE or TAds. Engine-specific code compares the
// component Name ("DBISAM", "BDE", "ADS") and then works on that back-end's own components.
#include "rtl/Component.h"

#include <QString>

class TDataSet;
class TDataSource;
class TCustomDatabase;

class TEngineBackEnd : public TComponent {
public:
    explicit TEngineBackEnd(TComponent* owner = nullptr) : TComponent(owner) {}

    QString EngineName;
    QString EngineVersion;

    // The components every engine has, seen through the shared dataset and database classes.
    virtual TDataSet* MainDataSet() const = 0;
    virtual TDataSet* LookupDataSet() const = 0;
    virtual TCustomDatabase* DatabaseComponent() const = 0;
    virtual TDataSource* DataSourceComponent() const = 0;

    // The number of records "select * from <table>" returns on LookupQuery; a missing table raises.
    int TableRecordCount(const QString& tableName);
};

// "<prefix>_<day number><milliseconds since midnight>_<n>", the day number counting 1 January of the year 1 as
// 1, and n counting the names made in this process: no two names of the process are the same.
QString MakeUniqueSessionName(const QString& prefix);
