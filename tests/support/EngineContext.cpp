/*
 * Builds the per-engine records that parameterised tests run on, and keeps one list of them for
 * the whole process. The list is filled on first use with the contexts that can open a back-end.
 * Lookups compare descriptor addresses, so callers must pass the registered descriptor itself, not
 * a copy.
 */
#include "support/EngineContext.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>

EngineContext::EngineContext(const TEngineDescriptor& descriptor)
    : engine(&descriptor), id(descriptor.Id), backEndName(QLatin1String(descriptor.Key))
{
    const auto& all = EngineDescriptors();
    slot = int(std::find(all.begin(), all.end(), &descriptor) - all.begin());
}

void PrintTo(const EngineContext& engine, std::ostream* out) { *out << engine.id; }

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
        // Each c is a copy of a list element, so it may be moved from.
        for (EngineContext c : {SqliteContext(), FirebirdContext(), PostgresContext()})
            if (c.open)
                v.push_back(std::move(c));
        return v;
    }();
    return engines;
}

const EngineContext& ContextOf(const TEngineDescriptor& engine)
{
    for (const EngineContext& c : AllEngines())
        if (c.engine == &engine)
            return c;
    throw std::logic_error(std::string("no test context for ") + engine.Id);
}
