/*
 * Translates span kinds to and from their names, and answers totals and step look-ups by walking
 * the record's vectors.
 */
#include "results/RunRecord.h"

#include <iterator>

namespace {

// Indexed by the value of TSpanKind, so the names must keep the order of the enum.
const char* const kKindNames[] = {"prepare", "open", "pass", "batch", "execute"};

} // namespace

QString SpanKindName(TSpanKind kind) { return QLatin1String(kKindNames[int(kind)]); }

bool SpanKindFromName(const QString& name, TSpanKind& kind)
{
    for (int i = 0; i < int(std::size(kKindNames)); ++i)
        if (name == QLatin1String(kKindNames[i])) {
            kind = TSpanKind(i);
            return true;
        }
    return false;
}

double TRunRecord::TotalMs() const
{
    double total = 0;
    for (const TSpan& s : spans)
        total += s.ms;
    return total;
}

const TStepStats* TRunRecord::Step(const QString& name) const
{
    for (const TStepStats& s : steps)
        if (s.step == name)
            return &s;
    return nullptr;
}
