#pragma once
// What the window holds in CurrentEngine: one of TDBISAM, TBDE or TAds. Engine-specific code compares the
// component Name ("DBISAM", "BDE", "ADS") and then works on that back-end's own components.
#include "engines/EngineSettings.h"
#include "rtl/Component.h"

#include <QString>
#include <QStringList>
#include <vector>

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

    // The real engine behind the slot, its version, the connection and the settings that change timings,
    // read from the connected engine (connecting first when it is not). Engine errors raise.
    virtual TEngineSettings EngineSettings() = 0;

protected:
    // Every row of a statement without parameters, each value as text (null as empty text), run on a
    // statement of its own so that the main and lookup queries stay as they are.
    std::vector<QStringList> QueryRows(const QString& sql);
    // The first value of the first row; empty text when there is none.
    QString QueryValue(const QString& sql);
};

// "<prefix>_<day number><milliseconds since midnight>_<n>", the day number counting 1 January of the year 1 as
// 1, and n counting the names made in this process: no two names of the process are the same.
QString MakeUniqueSessionName(const QString& prefix);
