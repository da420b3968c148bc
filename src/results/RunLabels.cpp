/*
 * Gives each run a label, in the order of the runs, and makes the labels differ with as few
 * details as it can. Each round adds one kind of detail, in the order of TDetail, to the labels
 * that still collide. Labels that remain equal after the last round get a number.
 */
#include "results/RunLabels.h"

#include <QHash>
#include <QSet>
#include <array>

namespace {

// What a label may hold beyond its engine, connection and start to the second.
enum TDetail { Milliseconds, Version, Host, RunId, DetailCount };
using TDetails = std::array<bool, DetailCount>;

QString label(const TRunRecord& r, const TDetails& details)
{
    QStringList words{r.engine.engine};
    if (details[Version] && !r.engine.version.isEmpty())
        words << r.engine.version;
    if (!r.engine.connection.isEmpty())
        words << r.engine.connection;
    if (details[Host] && !r.engine.host.isEmpty())
        words << r.engine.host;
    words << r.run.start.toLocalTime().toString(details[Milliseconds] ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")
                                                                      : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (details[RunId] && !r.run.id.isEmpty())
        words << QStringLiteral("run %1").arg(r.run.id.left(8));
    return words.join(u' ');
}

// Must give the text label shows: comparing whole ids would switch on a detail whose eight
// characters are equal.
QString detailOf(const TRunRecord& r, TDetail detail)
{
    switch (detail) {
    case Milliseconds:
        return r.run.start.toLocalTime().toString(QStringLiteral("zzz"));
    case Version:
        return r.engine.version;
    case Host:
        return r.engine.host;
    case RunId:
        return r.run.id.left(8);
    case DetailCount:
        break;
    }
    return QString();
}

} // namespace

QStringList RunLabels(const std::vector<const TRunRecord*>& runs)
{
    std::vector<TDetails> details(runs.size(), TDetails{});
    const auto labels = [&] {
        QStringList out;
        for (size_t i = 0; i < runs.size(); ++i)
            out << label(*runs[i], details[i]);
        return out;
    };
    for (int d = 0; d < DetailCount; ++d) {
        // Built anew each round, so runs already told apart drop out: of three in one second, two
        // at .120 and one at .450, only the two go on to the version.
        const QStringList now = labels();
        QHash<QString, std::vector<size_t>> same;
        for (size_t i = 0; i < runs.size(); ++i)
            same[now[qsizetype(i)]].push_back(i);
        for (const std::vector<size_t>& group : std::as_const(same)) {
            if (group.size() < 2)
                continue;
            // A detail all of them share tells none of them apart: it is left out.
            bool differs = false;
            // Comparing with the first is enough: if none differs from it, all are equal.
            for (size_t i : group)
                differs = differs || detailOf(*runs[i], TDetail(d)) != detailOf(*runs[group[0]], TDetail(d));
            if (differs)
                for (size_t i : group)
                    details[i][size_t(d)] = true;
        }
    }
    QStringList out = labels();
    QSet<QString> taken;
    for (QString& l : out) {
        const QString plain = l;
        // Numbers are added to the plain label, so three equal ones become "A", "A (2)" and "A
        // (3)".
        for (int n = 2; taken.contains(l); ++n)
            l = QStringLiteral("%1 (%2)").arg(plain).arg(n);
        taken.insert(l);
    }
    return out;
}
