/*
 * Folds several clients records into one, with the first run as the yardstick: each run is
 * compared with it, and it supplies the engine, machine and parameters of the result. Checks on
 * presence, start time, likeness, run ids, client total and spread come first, and only then are
 * the figures added up. Everything is built in local records and moved to merged at the very end,
 * so a refusal at any point leaves merged as it was.
 */
#include "results/RunMerge.h"

#include "results/StepStatistics.h"

#include <QUuid>
#include <algorithm>
#include <cmath>
#include <set>

namespace {

// The runs a record stands for: itself, or the runs it was merged from.
std::vector<TClientsSource> sourcesOf(const TRunRecord& r)
{
    const TClientsRecord& c = *r.clients;
    // A merged record hands on its own list rather than its own id, so merging merged records
    // still lists the runs first measured.
    if (c.Merged())
        return c.sources;
    return {{r.run.id, c.seed, int(c.clients.size()), c.countedFrom, c.seconds, c.stopped}};
}

QString orNone(const QString& text) { return text.isEmpty() ? QStringLiteral("none") : text; }

// The first way in which b was not measured as a is, as "<what> differ (<a's>, <b's>)"; empty when none.
QString mismatch(const TRunRecord& a, const TRunRecord& b)
{
    const TClientsRecord& x = *a.clients;
    const TClientsRecord& y = *b.clients;
    // Figures are compared as the text a message would show, so one loop serves every row. The
    // order of the rows decides which of several differences is reported.
    const struct {
        const char* what;
        QString first, second;
    } figures[] = {
        {"tests", a.run.test, b.run.test},
        {"tags", orNone(x.tag), orNone(y.tag)},
        {"engines", a.engine.engine, b.engine.engine},
        {"engine slots", a.engine.slot, b.engine.slot},
        {"connections", a.engine.connection, b.engine.connection},
        {"databases", a.engine.database, b.engine.database},
        {"workloads", x.workload, y.workload},
        {"durations", QStringLiteral("%1 s").arg(x.durationSeconds), QStringLiteral("%1 s").arg(y.durationSeconds)},
        {"warm-ups", QStringLiteral("%1 s").arg(x.warmupSeconds), QStringLiteral("%1 s").arg(y.warmupSeconds)},
        {"histogram layouts", x.latency.Layout().ToString(), y.latency.Layout().ToString()},
        {"loops", x.OpenLoop() ? QStringLiteral("open") : QStringLiteral("closed"),
         y.OpenLoop() ? QStringLiteral("open") : QStringLiteral("closed")},
        {"latency limits", QStringLiteral("%1 ms").arg(x.latencyLimitMs),
         QStringLiteral("%1 ms").arg(y.latencyLimitMs)},
        {"schedule lag layouts", x.scheduleLag.Layout().ToString(), y.scheduleLag.Layout().ToString()},
    };
    // Durations of 30 and 60 give "durations differ (30 s, 60 s)". The three-argument arg fills
    // all places in one pass, so a %1 inside a tag stays as it is.
    for (const auto& f : figures)
        if (f.first != f.second)
            return QStringLiteral("%1 differ (%2, %3)").arg(QLatin1String(f.what), f.first, f.second);
    return QString();
}

} // namespace

bool MergeClientsRuns(const std::vector<TMergeInput>& runs, TRunRecord& merged, QString& error)
{
    if (runs.empty()) {
        error = QStringLiteral("no run to merge");
        return false;
    }
    // Goes through all inputs before the comparison below, because mismatch and sourcesOf
    // dereference clients without a check, for the first run as well as the current one.
    for (const TMergeInput& in : runs) {
        if (!in.record.clients) {
            error = QStringLiteral("%1 is no run of the Concurrent Clients Test (%2)").arg(in.name, in.record.run.test);
            return false;
        }
        // msecsTo gives 0 for an invalid time, which would put the run's seconds at the earliest
        // start.
        if (!in.record.clients->countedFrom.isValid()) {
            error = QStringLiteral("%1 does not say when its counted time began on the wall clock (a record of an "
                                   "older version): its seconds cannot be lined up with the others'")
                        .arg(in.name);
            return false;
        }
    }
    const TMergeInput& first = runs.front();
    std::set<QString> ids;
    std::vector<TClientsSource> sources;
    size_t clients = 0;
    // The first run is compared with itself too, which finds nothing, so that its sources and
    // clients go through the same checks and sums.
    for (const TMergeInput& in : runs) {
        const QString differs = mismatch(first.record, in.record);
        if (!differs.isEmpty()) {
            error = QStringLiteral("%1 and %2 do not merge: %3").arg(first.name, in.name, differs);
            return false;
        }
        // Ids are collected from the flattened sources: a record merged from A and B, given
        // together with B, is refused at B.
        for (const TClientsSource& s : sourcesOf(in.record)) {
            if (s.runId.isEmpty() || s.runId.size() > kLongestRunId) {
                error = QStringLiteral("%1 has no run id of 1 to %2 characters").arg(in.name).arg(kLongestRunId);
                return false;
            }
            if (!ids.insert(s.runId).second) {
                error = QStringLiteral("%1: the run %2 is given twice; its transactions would count twice")
                            .arg(in.name, s.runId);
                return false;
            }
            sources.push_back(s);
        }
        clients += in.record.clients->clients.size();
    }
    if (clients > size_t(kMostMergedClients)) {
        error = QStringLiteral("the runs have %1 clients together, more than the %2 a record takes")
                    .arg(clients)
                    .arg(kMostMergedClients);
        return false;
    }

    // The counted times must overlap: the seconds are laid side by side from the earliest start.
    QDateTime earliest = first.record.clients->countedFrom, latest = earliest;
    for (const TMergeInput& in : runs) {
        earliest = std::min(earliest, in.record.clients->countedFrom);
        latest = std::max(latest, in.record.clients->countedFrom);
    }
    const qint64 spreadMs = earliest.msecsTo(latest);
    if (spreadMs > qint64(kMostMergeSpreadSeconds) * 1000) {
        error = QStringLiteral("the runs' counted times began %1 s apart (at most %2 s merge): start them together "
                               "with --start-at")
                    .arg(double(spreadMs) / 1000.0, 0, 'f', 3)
                    .arg(kMostMergeSpreadSeconds);
        return false;
    }

    const TClientsRecord& f = *first.record.clients;
    TClientsRecord c;
    c.workload = f.workload;
    c.durationSeconds = f.durationSeconds;
    c.warmupSeconds = f.warmupSeconds;
    c.tag = f.tag;
    c.countedFrom = earliest;
    c.latency = TLatencyHistogram(f.latency.Layout());
    c.scheduleLag = TLatencyHistogram(f.scheduleLag.Layout());
    c.latencyLimitMs = f.latencyLimitMs;
    c.seed = sources.front().seed;
    c.sources = sources;
    TRunRecord r;
    r.run = first.record.run;
    r.engine = first.record.engine;
    r.machine = first.record.machine;
    double endsAt = 0; // seconds after the earliest start
    for (const TMergeInput& in : runs) {
        const TClientsRecord& x = *in.record.clients;
        // Each process was asked for its own rate: together they were asked for the sum.
        c.rate += x.rate;
        c.skipped += x.skipped;
        if (!c.latency.Merge(x.latency, error) || !c.scheduleLag.Merge(x.scheduleLag, error)) {
            error = QStringLiteral("%1: %2").arg(in.name, error);
            return false;
        }
        const qint64 fromMs = earliest.msecsTo(x.countedFrom);
        // perSecond has one place per second, so a start 1400 ms after the earliest moves a run by
        // 1 place and one 1600 ms after it by 2. The offset cannot be negative, as earliest is the
        // minimum.
        const size_t offset = size_t(std::llround(double(fromMs) / 1000.0));
        // Only grows, filling with zeros, and keeps what is already added: 30 seconds at offset 2
        // need 32 places.
        if (c.perSecond.size() < offset + x.perSecond.size())
            c.perSecond.resize(offset + x.perSecond.size(), 0);
        for (size_t s = 0; s < x.perSecond.size(); ++s)
            c.perSecond[offset + s] += x.perSecond[s];
        endsAt = std::max(endsAt, double(fromMs) / 1000.0 + x.seconds);
        c.stopped = c.stopped || x.stopped;
        c.clients.insert(c.clients.end(), x.clients.begin(), x.clients.end());
        r.run.start = std::min(r.run.start, in.record.run.start);
        r.run.end = std::max(r.run.end, in.record.run.end);
        r.run.completed = r.run.completed && in.record.run.completed;
    }
    c.seconds = std::min(endsAt, double(c.durationSeconds + kMostMergeSpreadSeconds));

    const int count = int(c.clients.size());
    // The result is a run of its own with a new id; the old ids stay in sources. The inserts below
    // replace values copied from the first run. merged_runs counts sources, not inputs: a record
    // of three runs merged with a plain one gives 4.
    r.run.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.run.parameters.insert(QStringLiteral("clients"), count);
    r.run.parameters.insert(QStringLiteral("seed"), QString::number(c.seed));
    r.run.parameters.insert(QStringLiteral("merged_runs"), int(sources.size()));
    // One span stands for the whole merged run and the steps are worked out from it, so they agree
    // when RunRecordFromJson reads the record back. Transactions must be asked for before c is
    // moved away.
    r.spans = {{QStringLiteral("Clients %1").arg(count), TSpanKind::Execute, 1, c.seconds * 1000.0, c.Transactions()}};
    r.steps = RunStatistics(r.spans);
    r.clients = std::move(c);
    merged = std::move(r);
    return true;
}
