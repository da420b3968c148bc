/*
 * Turns compared runs into chart figures and writes them as CSV. ClientsFigures() separates the
 * runs with counted transactions from those it can only list by label, converts the former with
 * runOf() and then lets findSweeps() group them. Sweep points and the unswept list refer to runs
 * by their index in TClientsFigures::runs, so that vector must keep its order once findSweeps()
 * has run. ClientsFiguresCsv() works from these figures and the records they point to.
 */
#include "results/ClientsFigures.h"

#include "results/Csv.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <map>
#include <numeric>
#include <set>

namespace {

// What the runs of one sweep share: the engine as it ran and the workload.
QString sweepKey(const TClientsRun& run)
{
    const TEngineSettings& e = run.record->engine;
    // The separator keeps neighbouring fields apart: a connection "x" with no host gives another
    // key than no connection with a host "x".
    return QStringList{e.engine, e.version, e.connection, e.host, run.workload}.join(QChar(0x1f));
}

// The version is part of the key but not of this name, so sweeps of two versions can get the same
// label; findSweeps() then tells them apart.
QString sweepName(const TClientsRun& run)
{
    const TEngineSettings& e = run.record->engine;
    QStringList words{e.engine};
    if (!e.connection.isEmpty())
        words << e.connection;
    if (!e.host.isEmpty())
        words << e.host;
    return QStringLiteral("%1, %2").arg(words.join(u' '), run.workload);
}

TClientsRun runOf(const TCompareRun& compared)
{
    // Needs a record with a clients part; ClientsFigures() checks that before it calls here.
    const TClientsRecord& c = *compared.record->clients;
    TClientsRun run;
    run.label = compared.label;
    run.record = compared.record;
    run.clients = int(c.clients.size());
    run.workload = c.workload;
    run.transactions = c.Transactions();
    run.throughput = c.Throughput();
    for (const TLatencyMark& mark : LatencyMarks()) {
        // The mark at 100 takes the histogram's maximum instead of a percentile lookup. Values are
        // in microseconds, so 1500 becomes 1.5 ms.
        const uint64_t us = mark.percentile >= 100 ? c.latency.Max() : c.latency.ValueAtPercentile(mark.percentile);
        run.latencyMs.push_back(double(us) / 1000.0);
    }
    return run;
}

// The runs of each engine and workload, in the order they were made, cut where a number of clients comes
// again; each cut with two runs or more is a sweep.
void findSweeps(TClientsFigures& f)
{
    std::vector<size_t> order(f.runs.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Indexes are sorted rather than the runs, which stay in the order given; runs with equal
    // starts keep that order too.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return f.runs[a].record->run.start < f.runs[b].record->run.start; });
    // The hash has no order of its own, so the keys are also listed as they first appear.
    QStringList keys;
    QHash<QString, std::vector<std::vector<size_t>>> cuts;
    for (size_t i : order) {
        const QString key = sweepKey(f.runs[i]);
        if (!cuts.contains(key))
            keys << key;
        std::vector<std::vector<size_t>>& of = cuts[key];
        const auto sameClients = [&](size_t j) { return f.runs[j].clients == f.runs[i].clients; };
        // Only the latest cut is searched. Clients 1, 2, 4, 1, 2 give the cuts 1, 2, 4 and 1, 2,
        // while 1, 2, 4, 2 leaves the last run alone in a cut, which puts it among the unswept.
        if (of.empty() || std::any_of(of.back().begin(), of.back().end(), sameClients))
            of.emplace_back();
        of.back().push_back(i);
    }
    // Cuts are visited by key and start; the set puts the indexes back in the order of the runs.
    std::set<size_t> unswept;
    std::vector<std::pair<QDateTime, TClientsSweep>> sweeps;
    for (const QString& key : keys)
        for (const std::vector<size_t>& cut : cuts[key]) {
            if (cut.size() < 2) {
                unswept.insert(cut.begin(), cut.end());
                continue;
            }
            TClientsSweep sweep;
            sweep.label = sweepName(f.runs[cut.front()]);
            sweep.workload = f.runs[cut.front()].workload;
            for (size_t i : cut)
                sweep.points.push_back({f.runs[i].clients, f.runs[i].throughput, f.runs[i].latencyMs[kP99Mark], i});
            // No two points tie, because a cut never holds the same number of clients twice.
            std::sort(sweep.points.begin(), sweep.points.end(),
                      [](const TSweepPoint& a, const TSweepPoint& b) { return a.clients < b.clients; });
            // The cut itself is still in order of start, so its front is the earliest run even
            // though the points are now sorted by clients.
            sweeps.emplace_back(f.runs[cut.front()].record->run.start, std::move(sweep));
        }
    std::stable_sort(sweeps.begin(), sweeps.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    // Sweeps that would read the same are told apart by their first run's start, then by a number.
    std::map<QString, int> named;
    // Labels are counted before the loop below changes any, so every sweep of a shared name gets
    // its start, the first one included.
    for (const auto& s : sweeps)
        ++named[s.second.label];
    std::set<QString> taken;
    for (auto& [start, sweep] : sweeps) {
        if (named[sweep.label] > 1)
            sweep.label +=
                QStringLiteral(", from %1").arg(start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        const QString base = sweep.label;
        // The start is shown to the second, so labels can still collide. insert() fails on a taken
        // label and the next number is tried: the second sweep gets "(2)", the third "(3)".
        for (int n = 2; !taken.insert(sweep.label).second; ++n)
            sweep.label = QStringLiteral("%1 (%2)").arg(base).arg(n);
        f.sweeps.push_back(std::move(sweep));
    }
    f.unswept.assign(unswept.begin(), unswept.end());
}

QString ms(double value) { return CsvNumber(value); }

} // namespace

const std::vector<TLatencyMark>& LatencyMarks()
{
    // kP99Mark is an index into this list, and findSweeps() uses it on latencyMs, which runOf()
    // fills in the same order. A mark added before p99 moves that index.
    static const std::vector<TLatencyMark> marks = {{"p50", 50}, {"p90", 90},     {"p95", 95},
                                                    {"p99", 99}, {"p99.9", 99.9}, {"max", 100}};
    return marks;
}

TClientsFigures ClientsFigures(const TCompareFigures& figures)
{
    TClientsFigures f;
    for (const TCompareRun& run : figures.runs) {
        // The null test comes first because the next branch and runOf() read through the clients
        // part.
        if (!run.record->clients)
            f.leftOut << run.label;
        else if (run.record->clients->latency.Count() == 0)
            f.withoutCounted << run.label;
        else
            f.runs.push_back(runOf(run));
    }
    findSweeps(f);
    return f;
}

QString ClientsFiguresCsv(const TClientsFigures& f, TClientsChart chart)
{
    // The five columns that identify a run, in the order in which each header below names them.
    const auto runFields = [](const TClientsRun& run) {
        return QStringList{run.record->run.id, run.label, run.record->engine.engine, run.workload,
                           QString::number(run.clients)};
    };
    QString text;
    switch (chart) {
    case TClientsChart::ThroughputOverTime:
        text = CsvLine({QStringLiteral("run_id"), QStringLiteral("run"), QStringLiteral("engine"),
                        QStringLiteral("workload"), QStringLiteral("clients"), QStringLiteral("second"),
                        QStringLiteral("transactions")});
        // Seconds are numbered from 1: the first element of PerSecond() is second 1.
        for (const TClientsRun& run : f.runs)
            for (size_t s = 0; s < run.PerSecond().size(); ++s)
                text += CsvLine(runFields(run) << QString::number(s + 1) << QString::number(run.PerSecond()[s]));
        break;
    case TClientsChart::LatencyPercentiles: {
        QStringList header{QStringLiteral("run_id"),
                           QStringLiteral("run"),
                           QStringLiteral("engine"),
                           QStringLiteral("workload"),
                           QStringLiteral("clients"),
                           QStringLiteral("transactions"),
                           QStringLiteral("transactions_per_s")};
        // Header and rows both follow LatencyMarks(), so a new mark adds its column to both.
        for (const TLatencyMark& mark : LatencyMarks())
            header << QStringLiteral("%1_ms").arg(QLatin1String(mark.name));
        text = CsvLine(header);
        for (const TClientsRun& run : f.runs) {
            QStringList fields = runFields(run) << QString::number(run.transactions) << ms(run.throughput);
            for (double v : run.latencyMs)
                fields << ms(v);
            text += CsvLine(fields);
        }
        break;
    }
    case TClientsChart::Sweep:
        text = CsvLine({QStringLiteral("sweep"), QStringLiteral("run_id"), QStringLiteral("run"),
                        QStringLiteral("engine"), QStringLiteral("workload"), QStringLiteral("clients"),
                        QStringLiteral("transactions_per_s"), QStringLiteral("p99_ms")});
        for (const TClientsSweep& sweep : f.sweeps)
            for (const TSweepPoint& p : sweep.points) {
                // The point holds only its own figures; the identifying fields come from the run
                // it indexes.
                const TClientsRun& run = f.runs[p.run];
                text += CsvLine(QStringList{sweep.label} << runFields(run) << ms(p.throughput) << ms(p.p99Ms));
            }
        break;
    }
    return text;
}
