// The Concurrent Clients Test: many clients at once on the database the test works on, each on a
// connection of its own, for each count of clients asked (a sweep), one record per count. The lines give
// the throughput, the latency's average and percentiles, how evenly the clients were served, and the
// errors by kind.
#include "db/DatabaseError.h"
#include "engines/EngineBackEnd.h"
#include "engines/EngineDescriptor.h"
#include "engines/EngineOperations.h"
#include "jobs/ClientsRunner.h"
#include "jobs/Job.h"
#include "jobs/JobHost.h"
#include "jobs/JobSteps.h"
#include "jobs/QueryFiles.h"
#include "jobs/TestTable.h"
#include "rtl/Files.h"
#include "rtl/Format.h"

#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <map>
#include <random>

namespace {

// The scripts are numbered from 1, so Query1.SQL to Query25.SQL must all be there for the queries
// workload.
constexpr int kQueryCount = 25;
// Goes both to the clients and into each record's parameters, so a record tells which limit its
// retries ran under.
constexpr int kRetryLimit = 100;

QString Ms(uint64_t us) { return FormatFloat(QStringLiteral("#,#0.000"), double(us) / 1000.0); }

// Milliseconds to about four digits, for the live line: "0.029", "12.35", "1,235".
QString BriefMs(uint64_t us)
{
    // The format is chosen before rounding: 12,346 us gives "12.35", while 99,996 us is still
    // below 100 and comes out as "100.00".
    const double ms = double(us) / 1000.0;
    return FormatFloat(ms < 10    ? QStringLiteral("0.000")
                       : ms < 100 ? QStringLiteral("0.00")
                                  : QStringLiteral("#,#0"),
                       ms);
}

// Matches the back-end's name against the descriptors' keys; null when none fits, which the caller
// turns into an error before any client is made.
const TEngineDescriptor* DescriptorOf(const TEngineBackEnd& engine)
{
    for (const TEngineDescriptor* d : EngineDescriptors())
        if (engine.Name == QLatin1String(d->Key))
            return d;
    return nullptr;
}

// Puts query n at index n - 1, the order TClientsOptions::Queries expects. Called once for a
// sweep, so its counts all run the same texts.
QStringList QueryTexts(TJob& job)
{
    QStringList texts;
    for (int n = 1; n <= kQueryCount; ++n) {
        // The folder is asked for per query number, and the file name is joined to it with no
        // separator, so the folder has to end with its own.
        const QString folder =
            QueryScriptFolder(job.Engine.CurrentEngine, job.Params.ScriptsFolder, job.Params.EngineFolderName, n);
        texts << QString::fromLocal8Bit(ReadWholeFile(QStringLiteral("%1Query%2.SQL").arg(folder).arg(n)));
    }
    return texts;
}

// The request's values, checked before any client connects.
void CheckRequest(const TClientsRequest& r, TClientsWorkload& workload)
{
    // This check also sets the caller's workload, which decides later whether the query texts are
    // read.
    if (!ClientsWorkloadFromName(r.Workload, workload))
        throw Exception(QStringLiteral("Unknown workload '%1': read, read-write or queries.").arg(r.Workload));
    // ClientsTestJob takes the largest count through max_element and dereferences it, so an empty
    // list has to be refused here.
    if (r.Counts.empty())
        throw Exception(QStringLiteral("No count of clients is given."));
    for (int n : r.Counts)
        if (n < 1 || n > kMostClients)
            throw Exception(QStringLiteral("A count of clients is from 1 to %1, not %2.").arg(kMostClients).arg(n));
    // A latency limit needs a due time to be late against, and a closed loop has none. Rate 0 with
    // a limit of 50 ms is refused; rate 200 with limit 0 passes and skips nothing.
    if (r.RatePerSecond < 0 || r.RatePerSecond > kMostClientsRate || r.LatencyLimitMs < 0
        || r.LatencyLimitMs > kMostLatencyLimitMs || (r.LatencyLimitMs > 0 && r.RatePerSecond <= 0))
        throw Exception(QStringLiteral("The rate is from 0 (a closed loop) to %1 per second, and a latency limit (up "
                                       "to %2 ms) needs a rate.")
                            .arg(kMostClientsRate, 0, 'f', 0)
                            .arg(kMostLatencyLimitMs));
    if (r.DurationSeconds < 1 || r.DurationSeconds > kMostClientsSeconds || r.WarmupSeconds < 0
        || r.WarmupSeconds > kMostWarmupSeconds)
        throw Exception(QStringLiteral("The duration is from 1 to %1 seconds and the warm-up from 0 to %2.")
                            .arg(kMostClientsSeconds)
                            .arg(kMostWarmupSeconds));
    if (r.BusyTimeoutMs < 0 || r.BusyTimeoutMs > kMostBusyTimeoutMs)
        throw Exception(QStringLiteral("The busy timeout is from 0 to %1 ms, not %2.")
                            .arg(kMostBusyTimeoutMs)
                            .arg(r.BusyTimeoutMs));
}

// Puts what was asked (duration, warm-up, rate, tag) beside what happened (seconds passed,
// stopped, figures), so a run cut short can be told from a full one.
TClientsRecord RecordOf(const TClientsResult& r, TClientsWorkload workload, const TClientsRequest& request,
                        uint64_t seed)
{
    TClientsRecord c;
    c.workload = ClientsWorkloadName(workload);
    c.durationSeconds = request.DurationSeconds;
    c.warmupSeconds = request.WarmupSeconds;
    c.seconds = r.Seconds;
    c.seed = seed;
    c.stopped = r.Stopped;
    c.latency = r.Latency;
    c.perSecond = r.PerSecond;
    c.countedFrom = r.CountedFrom;
    c.rate = request.RatePerSecond;
    c.latencyLimitMs = request.RatePerSecond > 0 ? request.LatencyLimitMs : 0;
    c.skipped = r.Skipped;
    c.scheduleLag = r.ScheduleLag;
    c.tag = request.Tag;
    // The values are given by position, so their order must stay that of the record's own client
    // fields.
    for (const TClientFigures& f : r.Clients)
        c.clients.push_back({f.Seed, f.Transactions, f.Retries, f.Error, f.ErrorKind, f.Server, f.ServerRole});
    return c;
}

// Where the clients' connections ended up, when the engine chose among servers: a line per server with its
// role and its clients ("  Server 10.0.0.2:5432 (standby): 3 clients").
QStringList PlacementLines(const TClientsResult& r)
{
    // The map sorts by its text; this list keeps the servers in the order the clients first
    // reached them. Clients on B, A, B give B with 2 clients, then A with 1.
    QStringList order;
    std::map<QString, int> clients;
    for (const TClientFigures& c : r.Clients) {
        if (c.Server.isEmpty())
            continue;
        const QString where = QStringLiteral("%1 (%2)").arg(c.Server, c.ServerRole);
        // Looked up before the increment below, which creates the entry; the other way round no
        // server would get into the list.
        if (!clients.count(where))
            order << where;
        ++clients[where];
    }
    if (order.isEmpty())
        return {};
    QStringList lines;
    for (const QString& where : order)
        lines << QStringLiteral("  Server %1: %2 client%3")
                     .arg(where)
                     .arg(clients[where])
                     .arg(clients[where] == 1 ? "" : "s");
    return lines;
}

// Writes one count's figures to the test's lines and the log. The pacing comes along because the
// result does not hold the rate asked for.
void ShowFigures(TJobHost& host, int count, const TClientsResult& r, const TClientsPacing& pacing)
{
    const TLatencyHistogram& h = r.Latency;
    const int64_t total = r.Transactions();
    // Starting from the total works as an upper bound, since no client can have more than the sum.
    // Four clients with 10, 30, 30 and 30 transactions show slowest 10.0%, fastest 30.0% and even
    // 25.0%. A client that ended early is included and pulls the slowest share down.
    int64_t fewest = total, most = 0;
    for (const TClientFigures& c : r.Clients) {
        fewest = std::min(fewest, c.Transactions);
        most = std::max(most, c.Transactions);
    }
    // A dash stands in when nothing was counted, as after a stop during the warm-up, and avoids
    // dividing by zero.
    auto share = [&](int64_t n) {
        return total > 0 ? FormatFloat(QStringLiteral("0.0"), 100.0 * double(n) / double(total)) + u'%'
                         : QStringLiteral("-");
    };
    // Retries take in those of the warm-up, unlike the transactions, so the two do not cover the
    // same span.
    QString errors = QStringLiteral("retried conflicts %1").arg(r.Retries());
    for (const auto& [kind, n] : r.ErrorsByKind())
        errors += QStringLiteral(", %1 %2").arg(kind).arg(n);
    // One figure group a line, short enough for the Test Center's pane at the window's smallest size.
    const QStringList lines = {
        QStringLiteral("Clients: %1, duration %2 sec")
            .arg(count)
            .arg(FormatFloat(QStringLiteral("#,#0.000"), r.Seconds)),
        QStringLiteral("  Transactions: %1, %2 per sec")
            .arg(total)
            .arg(FormatFloat(QStringLiteral("#,#0.0"), r.PerSecondAverage())),
        QStringLiteral("  Latency (ms): avg %1, p50 %2, p95 %3")
            .arg(Ms(uint64_t(h.Mean())), Ms(h.ValueAtPercentile(50)), Ms(h.ValueAtPercentile(95))),
        QStringLiteral("                p99 %1, p99.9 %2, max %3")
            .arg(Ms(h.ValueAtPercentile(99)), Ms(h.ValueAtPercentile(99.9)), Ms(h.Max())),
        QStringLiteral("  Fairness: slowest client %1, fastest %2").arg(share(fewest), share(most)),
        QStringLiteral("            of the transactions (even: %1)").arg(share(total / std::max(1, count))),
        QStringLiteral("  Errors: %1").arg(errors),
    };
    QStringList more;
    if (pacing.Open()) {
        const TLatencyHistogram& lag = r.ScheduleLag;
        more << QStringLiteral("  Open loop: %1 per sec asked")
                    .arg(FormatFloat(QStringLiteral("#,#0.0"), pacing.RatePerSecond))
             << QStringLiteral("  Schedule lag (ms): p50 %1, p99 %2, max %3")
                    .arg(Ms(lag.ValueAtPercentile(50)), Ms(lag.ValueAtPercentile(99)), Ms(lag.Max()));
        // Without a limit the schedule skips nothing, so the line would say nothing.
        if (pacing.LatencyLimitMs > 0)
            more << QStringLiteral("  Skipped: %1, later than %2 ms").arg(r.Skipped).arg(pacing.LatencyLimitMs);
    }
    for (const QString& line : lines + more + PlacementLines(r)) {
        host.AddTestLine(line);
        host.AddLogLine(line);
    }
    // The lines above give errors as counts by kind; here the log gets each failed client's own
    // message, numbered from 1 as in FirstError.
    for (size_t i = 0; i < r.Clients.size(); ++i)
        if (!r.Clients[i].Error.isEmpty())
            host.AddLogLine(QStringLiteral("  Client %1 ended: %2").arg(i + 1).arg(r.Clients[i].Error));
}

} // namespace

// Works in two guarded stages: the request, engine and server room are checked once, then each
// count of clients runs in turn with options and a record of its own. A stop or a failed client
// ends the sweep, and the counts after it are not run.
void ClientsTestJob(TJob& job, const TTest& test)
{
    TJobHost& host = job.Host;
    const QString title = QLatin1String(test.Title);
    const TClientsRequest& request = job.Params.Clients;
    AddTestHeader(job, title);
    host.ProgressStart(0);

    TClientsWorkload workload = TClientsWorkload::Read;
    QStringList queries;
    QString folder;
    const TEngineDescriptor* descriptor = nullptr;
    QString logLine;
    bool ready = false;
    RunGuarded(job, logLine, [&] {
        // Has to come first: the steps below rely on the workload it sets and on a list of counts
        // that is not empty.
        CheckRequest(request, workload);
        TEngineBackEnd* engine = job.Engine.CurrentEngine;
        descriptor = DescriptorOf(*engine);
        if (!descriptor)
            throw Exception(QStringLiteral("The engine %1 has no clients.").arg(engine->Name));
        folder = engine->EngineSettings().folder;
        if (workload == TClientsWorkload::Queries)
            queries = QueryTexts(job);
        // A server that takes fewer clients says so before any connects.
        const int most = *std::max_element(request.Counts.begin(), request.Counts.end());
        // The counts run one after another, so the largest alone decides: a sweep of 1, 8 and 32
        // needs room for 32, not 41. A negative room skips the check, while 0 refuses even one
        // client.
        const int room = engine->ClientRoom();
        if (room >= 0 && most > room)
            throw EDatabaseError(QStringLiteral("The server takes %1 more connections (max_connections less those "
                                                "in use and those kept for superusers); the test needs %2. Raise "
                                                "max_connections or run fewer clients.")
                                     .arg(room)
                                     .arg(most));
        // Set last, so it stays false when any step above throws.
        ready = true;
    });
    // No record has been begun yet, so the log line is all there is to finish.
    if (!ready) {
        host.AddLogLine(logLine);
        return;
    }

    for (const int count : request.Counts) {
        if (job.StopRequested())
            break;
        TClientsOptions o;
        o.Clients = count;
        o.DurationSeconds = request.DurationSeconds;
        o.WarmupSeconds = request.WarmupSeconds;
        o.Workload = workload;
        o.BusyTimeoutMs = request.BusyTimeoutMs;
        o.RetryLimit = kRetryLimit;
        // Drawn anew for each count and kept in the record, where the clients' own seeds can be
        // traced back to it.
        o.Seed = std::random_device()();
        o.Queries = queries;
        o.StartAt = request.StartAt;
        o.Pacing.RatePerSecond = request.RatePerSecond;
        o.Pacing.LatencyLimitMs = request.LatencyLimitMs;
        // Holds copies of the descriptor pointer and the folder, not the job's current engine:
        // each call makes a separate back-end, connects it and hands its ownership to the caller.
        o.OpenClient = [descriptor, folder] {
            std::unique_ptr<TEngineBackEnd> client = descriptor->Create();
            client->Connect(folder);
            return client;
        };
        o.StopRequested = [&job] { return job.StopRequested(); };
        // The live line fits the status bar beside the progress at the window's smallest size. The p99 so far
        // is known from the second tick on (the clients hand their latencies over a second late).
        o.EverySecond = [&](const TClientsTick& t) {
            host.ShowStatus(
                t.WarmingUp ? QStringLiteral(" %1 clients, %2 s: warming up").arg(count).arg(t.Second)
                            : QStringLiteral(" %1 clients, %2 s: %3/s, p99 %4")
                                  .arg(count)
                                  .arg(t.Second)
                                  .arg(FormatFloat(QStringLiteral("#,#0"), t.PerSecond))
                                  .arg(t.P99Us > 0 ? BriefMs(t.P99Us) + QStringLiteral(" ms") : QStringLiteral("-")));
        };
        host.ShowStatus(QStringLiteral(" Connecting %1 clients...").arg(count));
        // The seed goes in as text because QJsonValue has no unsigned 64-bit number.
        QJsonObject parameters{{QStringLiteral("clients"), count},
                               {QStringLiteral("duration_s"), request.DurationSeconds},
                               {QStringLiteral("warmup_s"), request.WarmupSeconds},
                               {QStringLiteral("workload"), ClientsWorkloadName(workload)},
                               {QStringLiteral("busy_timeout_ms"), request.BusyTimeoutMs},
                               {QStringLiteral("retry_limit"), kRetryLimit},
                               {QStringLiteral("seed"), QString::number(o.Seed)}};
        // The start time, tag and pacing are written when given; a record without a rate is one of
        // a closed loop.
        if (request.StartAt.isValid())
            parameters.insert(QStringLiteral("start_at_utc"), request.StartAt.toUTC().toString(Qt::ISODateWithMs));
        if (!request.Tag.isEmpty())
            parameters.insert(QStringLiteral("tag"), request.Tag);
        if (request.RatePerSecond > 0) {
            parameters.insert(QStringLiteral("rate_per_s"), request.RatePerSecond);
            parameters.insert(QStringLiteral("latency_limit_ms"), request.LatencyLimitMs);
        }
        // Begun outside the guard and ended after it, so a run that fails inside still has its
        // record closed.
        job.BeginRecord(title, parameters);
        bool ok = false;
        RunGuarded(job, logLine, [&] {
            const TClientsResult r = RunClients(o);
            // The figures are shown and recorded before the stop and the errors are raised below,
            // so a run cut short keeps what it had counted.
            ShowFigures(host, count, r, o.Pacing);
            // A run stopped before its clients started has no figures to keep.
            if (!r.Clients.empty())
                job.SetRecordClients(RecordOf(r, workload, request, o.Seed));
            // The span lasts the counted time, not the whole run: 30 s counted after a 5 s warm-up
            // gives 30,000,000 us.
            job.RecordSpan(QStringLiteral("Clients %1").arg(count), TSpanKind::Execute, 1,
                           std::chrono::microseconds(int64_t(r.Seconds * 1e6)), r.Transactions());
            // Tested ahead of the clients' errors, so a run that was stopped is reported as
            // stopped even when a client had failed too.
            if (r.Stopped)
                throw EJobStopped();
            // One failed client is enough to fail the count, although the others ran on to the end
            // and their figures are already recorded.
            const QString failed = r.FirstError();
            if (!failed.isEmpty())
                throw EDatabaseError(failed);
            logLine = Stamped(count == 1 ? QStringLiteral("1 client completed.")
                                         : QStringLiteral("%1 clients completed.").arg(count));
            ok = true;
        });
        job.EndRecord();
        // Either the completion line set above or the text the guard left for the failure or stop.
        host.AddLogLine(logLine);
        if (!ok)
            return;
    }
    // A stop between two counts leaves the loop by its break and arrives here, where the sweep
    // must not be announced as completed.
    if (!job.StopRequested())
        host.AddTestLine(Stamped(QStringLiteral("%1 completed.").arg(title)));
}
