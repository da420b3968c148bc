#include "db/Params.h"

#include "db/DatabaseError.h"

#include <QStringList>

TParam* TParams::FindParam(const QString& name)
{
    for (TParam& p : items_)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

TParam& TParams::ParamByName(const QString& name)
{
    if (TParam* p = FindParam(name))
        return *p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

void TParams::Reset(const QStringList& names)
{
    std::vector<TParam> next;
    next.reserve(size_t(names.size()));
    for (const QString& n : names) {
        TParam p;
        p.Name = n;
        if (TParam* old = FindParam(n))
            p.Value = old->Value;
        next.push_back(std::move(p));
    }
    items_ = std::move(next);
}
