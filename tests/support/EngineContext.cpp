#include "support/EngineContext.h"

QString EngineContext::createATable() const
{
    QString sql = QStringLiteral("CREATE TABLE ATable (ID %1").arg(keyColumn);
    for (int i = 1; i <= 8; ++i)
        sql += QStringLiteral(", SField%1 %2").arg(i).arg(textType);
    sql += QStringLiteral(", TLastUpdate %1)").arg(dateTimeType);
    return sql;
}

const std::vector<EngineContext>& AllEngines()
{
    static const std::vector<EngineContext> engines = [] {
        std::vector<EngineContext> v;
        for (EngineContext c : {SqliteContext(), FirebirdContext(), PostgresContext()})
            if (c.open)
                v.push_back(std::move(c));
        return v;
    }();
    return engines;
}
