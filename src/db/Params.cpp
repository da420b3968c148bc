/*
 * Keeps a statement's parameters in a vector and finds them by name without regard to case.
 * Reset() replaces the whole vector, so pointers and references from FindParam() or ParamByName()
 * do not outlive it.
 */
#include "db/Params.h"

#include "db/DatabaseError.h"

#include <QHash>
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
    // The old values by name, so that the time grows with the names and not with their square.
    QHash<QString, const TParam*> old;
    // With 16 entries or fewer the map stays empty, which sends the loop below to the linear
    // FindParam().
    if (items_.size() > 16)
        for (const TParam& p : items_)
            old.insert(p.Name.toCaseFolded(), &p);
    std::vector<TParam> next;
    next.reserve(size_t(names.size()));
    for (const QString& n : names) {
        const TParam* was = nullptr;
        if (old.isEmpty())
            was = FindParam(n);
        else
            was = old.value(n.toCaseFolded(), nullptr);
        // The old entry is copied and items_ left alone until the end, because the map points into
        // it.
        TParam p = was ? *was : TParam();
        p.Name = n;
        next.push_back(std::move(p));
    }
    items_ = std::move(next);
}
