#include "jobs/ClientsRunner.h"

#include "db/Database.h"
#include "db/DatabaseError.h"
#include "db/Driver.h"
#include "db/SqlParams.h"
#include "engines/EngineBackEnd.h"
#include "jobs/ClientsSchedule.h"
#include "jobs/ClientsStart.h"
#include "rtl/Exceptions.h"

#include <QDateTime>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The integer columns of every row.
class KeyRows : public db::RowSink {
public:
    std::vector<int64_t> values;
    void beginRow() override {}
    void putNull() override { values.push_back(0); }
    void putInt(int64_t v) override { values.push_back(v); }
    void putFloat(double v) override { values.push_back(int64_t(v)); }
    void putText(const char* utf8, size_t size) override
    {
        values.push_back(QByteArray(utf8, qsizetype(size)).toLongLong());
    }
    void putBlob(const char*, size_t) override { values.push_back(0); }
    void putDateTime(int64_t, int) override { values.push_back(0); }
    void endRow() override {}
};

std::vector<int64_t> keys(db::Connection& conn, const QString& sql)
{
    std::unique_ptr<db::Statement> st = conn.prepare(db::parseSql(sql));
    st->execute();
    KeyRows rows;
    while (st->fetch(rows)) {
    }
    st->reset();
    return std::move(rows.values);
}

// The keys every client draws from, read once before they start.
struct SharedKeys {
    std::vector<int64_t> table1;             // OrderNo
    std::vector<std::pair<int, int>> table2; // (OrderNo, ItemNo)
};

struct Client {
    int index = 0;
    std::unique_ptr<TEngineBackEnd> backEnd;
    TCustomDatabase* database = nullptr; // its connection is asked for at each use: a test may close it
    std::unique_ptr<db::Statement> read, update, insert;
    std::vector<std::unique_ptr<db::Statement>> queries;
    std::vector<bool> ranged; // the query takes P_START (and P_STOP)
    std::mt19937_64 random;
    TClientFigures figures;

    TLatencyHistogram latency;
    TClientSchedule schedule;       // when each transaction is due: at once in a closed loop
    std::vector<int64_t> perSecond; // sized before the start: no allocation while it runs
    // The latencies for the status text, handed over without a lock: the client records into
    // pending[epoch & 1] and says which epoch it saw; the reader takes the other one once the client has
    // seen the new epoch, and only then moves the epoch on.
    TLatencyHistogram pending[2];
    std::atomic<int> epoch{0};
    std::atomic<int> seen{0};
    std::atomic<int64_t> done{0};
    std::atomic<bool> finished{false}; // its work has returned
    std::thread thread;
};

void prepareClient(Client& c, const TClientsOptions& o)
{
    db::Connection& conn = c.database->Connection();
    c.read = conn.prepare(db::parseSql(QStringLiteral("SELECT * FROM Table1 WHERE OrderNo = :id")));
    if (o.Workload == TClientsWorkload::ReadWrite) {
        c.update = conn.prepare(
            db::parseSql(QStringLiteral("UPDATE Table2 SET Qty = :qty WHERE OrderNo = :orderno AND ItemNo = :itemno")));
        c.insert =
            conn.prepare(db::parseSql(QStringLiteral("INSERT INTO ATable (SField1, TLastUpdate) VALUES (:s, :t)")));
    }
    if (o.Workload == TClientsWorkload::Queries) {
        for (const QString& text : o.Queries) {
            const db::ParsedSql sql = db::parseSql(text.trimmed());
            c.ranged.push_back(!sql.names.isEmpty()
                               && sql.names.front().compare(QLatin1String("P_START"), Qt::CaseInsensitive) == 0);
            c.queries.push_back(conn.prepare(sql));
        }
    }
}

// Where the client's connection ended up; a standby refuses a writing workload before it starts.
void placeClient(Client& c, const TClientsOptions& o)
{
    const TServerPlacement p = c.backEnd->ServerPlacement();
    c.figures.Server = p.server;
    c.figures.ServerRole = p.role;
    if (o.Workload == TClientsWorkload::ReadWrite && p.role == QLatin1String("standby"))
        throw EDatabaseError(QStringLiteral("Client %1 reached %2, a standby, which takes no writes: the read-write "
                                            "workload needs the primary (target_session_attrs=read-write in the "
                                            "connection file).")
                                 .arg(c.index + 1)
                                 .arg(p.server));
}

class Run {
public:
    Run(const TClientsOptions& o, const SharedKeys& k) : o_(o), keys_(k) {}

    void work(Client& c, Clock::time_point countFrom, Clock::time_point end)
    {
        db::RowCounter rows;
        const size_t seconds = c.perSecond.size();
        while (!stop_.load(std::memory_order_relaxed)) {
            Clock::time_point due, began;
            if (!c.schedule.Next(end, stop_, due, began))
                return;
            if (c.schedule.Skip(due, began, due >= countFrom))
                continue;
            int attempt = 0;
            for (;;) {
                try {
                    transaction(c, rows);
                    break;
                } catch (const EDatabaseError& e) {
                    rollBack(c);
                    if (stop_.load(std::memory_order_relaxed))
                        return;
                    if (e.Kind == TDbErrorKind::Conflict && attempt < o_.RetryLimit) {
                        ++attempt;
                        ++c.figures.Retries;
                        // A conflict an engine reports at once (SQLite's read lock that cannot become a
                        // write lock) would meet the same holder again: the client first gives way for a
                        // random while that doubles with each attempt, up to 10 ms.
                        const int64_t most = std::min<int64_t>(int64_t(50) << std::min(attempt, 8), 10000);
                        std::this_thread::sleep_for(
                            std::chrono::microseconds(std::uniform_int_distribution<int64_t>(0, most)(c.random)));
                        continue;
                    }
                    end_(c, e.Message,
                         e.Kind == TDbErrorKind::Conflict ? QStringLiteral("retry limit") : QStringLiteral("error"));
                    return;
                } catch (...) {
                    rollBack(c);
                    if (stop_.load(std::memory_order_relaxed))
                        return;
                    ReportCurrentException([&](const Exception& e) { end_(c, e.Message, QStringLiteral("error")); });
                    return;
                }
            }
            // Every transaction that was due in the counted time counts, also one that ends after it: what
            // the clients committed is what they counted. Its latency runs from when it was due.
            const Clock::time_point ended = Clock::now();
            if (due < countFrom)
                continue;
            c.schedule.Counted(due, began);
            const uint64_t us = uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(ended - due).count());
            c.latency.Record(us);
            const int e = c.epoch.load(std::memory_order_acquire);
            c.pending[e & 1].Record(us);
            c.seen.store(e, std::memory_order_release);
            const size_t second = size_t((ended - countFrom) / std::chrono::seconds(1));
            ++c.perSecond[std::min(second, seconds - 1)];
            ++c.figures.Transactions;
            c.done.store(c.figures.Transactions, std::memory_order_relaxed);
            if (o_.Probe.Committed)
                o_.Probe.Committed(c.index, c.figures.Transactions, *c.database);
        }
    }

    void stop() { stop_.store(true); }
    bool stopping() const { return stop_.load(); }

private:
    int64_t table1Key(Client& c)
    {
        return keys_.table1[std::uniform_int_distribution<size_t>(0, keys_.table1.size() - 1)(c.random)];
    }

    void readOne(Client& c, db::RowCounter& rows)
    {
        c.read->bind(0, QVariant(qlonglong(table1Key(c))));
        c.read->execute();
        while (c.read->fetch(rows)) {
        }
        c.read->reset();
    }

    void transaction(Client& c, db::RowCounter& rows)
    {
        switch (o_.Workload) {
        case TClientsWorkload::Read:
            readOne(c, rows);
            return;
        case TClientsWorkload::ReadWrite: {
            static const QString text = QStringLiteral("Concurrent client");
            c.database->Connection().begin();
            readOne(c, rows);
            const auto& [orderNo, itemNo] =
                keys_.table2[std::uniform_int_distribution<size_t>(0, keys_.table2.size() - 1)(c.random)];
            c.update->bind(0, QVariant(int(std::uniform_int_distribution<int>(1, 100)(c.random))));
            c.update->bind(1, QVariant(orderNo));
            c.update->bind(2, QVariant(itemNo));
            c.update->execute();
            c.update->reset();
            c.insert->bind(0, QVariant(text));
            c.insert->bind(1, QVariant(QDateTime::currentDateTime()));
            c.insert->execute();
            c.insert->reset();
            c.database->Connection().commit();
            return;
        }
        case TClientsWorkload::Queries: {
            const size_t q = std::uniform_int_distribution<size_t>(0, c.queries.size() - 1)(c.random);
            db::Statement& st = *c.queries[q];
            if (c.ranged[q]) {
                // The range the Query Performance Test fills: 100 keys from a random start.
                const int n = int(keys_.table1.size());
                const int start = n > 100 ? std::uniform_int_distribution<int>(0, n - 101)(c.random) : 0;
                st.bind(0, QVariant(start));
                if (st.paramCount() >= 2)
                    st.bind(1, QVariant(start + 100));
            }
            st.execute();
            while (st.fetch(rows)) {
            }
            st.reset();
            return;
        }
        }
    }

    static void rollBack(Client& c)
    {
        try {
            if (c.database->InTransaction())
                c.database->Connection().rollback();
        } catch (...) {
            // A connection that is gone has nothing left to roll back.
        }
    }

    static void end_(Client& c, const QString& message, const QString& kind)
    {
        c.figures.Error = message;
        c.figures.ErrorKind = kind;
    }

    const TClientsOptions& o_;
    const SharedKeys& keys_;
    std::atomic<bool> stop_{false};
};

// Takes the latencies the clients have handed over since the last call into soFar.
void drain(std::vector<std::unique_ptr<Client>>& clients, TLatencyHistogram& soFar)
{
    QString error;
    for (auto& c : clients) {
        const int e = c->epoch.load(std::memory_order_relaxed);
        if (c->seen.load(std::memory_order_acquire) != e)
            continue; // still at work in the last epoch's histogram: taken next time
        TLatencyHistogram& old = c->pending[(e + 1) & 1];
        if (old.Count() > 0) {
            soFar.Merge(old, error);
            old = TLatencyHistogram(old.Layout());
        }
        c->epoch.store(e + 1, std::memory_order_release);
    }
}

} // namespace

QString ClientsWorkloadName(TClientsWorkload workload)
{
    switch (workload) {
    case TClientsWorkload::Read:
        return QStringLiteral("read");
    case TClientsWorkload::ReadWrite:
        return QStringLiteral("read-write");
    case TClientsWorkload::Queries:
        return QStringLiteral("queries");
    }
    return QString();
}

bool ClientsWorkloadFromName(const QString& name, TClientsWorkload& workload)
{
    for (TClientsWorkload w : {TClientsWorkload::Read, TClientsWorkload::ReadWrite, TClientsWorkload::Queries})
        if (name.compare(ClientsWorkloadName(w), Qt::CaseInsensitive) == 0) {
            workload = w;
            return true;
        }
    return false;
}

int64_t TClientsResult::Transactions() const
{
    int64_t n = 0;
    for (const TClientFigures& c : Clients)
        n += c.Transactions;
    return n;
}

int64_t TClientsResult::Retries() const
{
    int64_t n = 0;
    for (const TClientFigures& c : Clients)
        n += c.Retries;
    return n;
}

std::map<QString, int> TClientsResult::ErrorsByKind() const
{
    std::map<QString, int> kinds;
    for (const TClientFigures& c : Clients)
        if (!c.ErrorKind.isEmpty())
            ++kinds[c.ErrorKind];
    return kinds;
}

QString TClientsResult::FirstError() const
{
    for (size_t i = 0; i < Clients.size(); ++i)
        if (!Clients[i].Error.isEmpty())
            return QStringLiteral("client %1: %2").arg(i + 1).arg(Clients[i].Error);
    return QString();
}

TClientsResult RunClients(const TClientsOptions& o)
{
    const int seconds = std::max(1, o.DurationSeconds);
    std::vector<std::unique_ptr<Client>> clients;
    SharedKeys keys;
    // Every client connects and prepares before any starts: the connects are no part of the time.
    for (int i = 0; i < o.Clients; ++i) {
        if (o.StopRequested && o.StopRequested())
            break;
        auto c = std::make_unique<Client>();
        c->index = i;
        c->figures.Seed = o.Seed + uint64_t(i);
        c->random.seed(c->figures.Seed);
        c->perSecond.assign(size_t(seconds), 0);
        c->backEnd = o.OpenClient();
        c->backEnd->SetBusyTimeout(o.BusyTimeoutMs);
        c->database = c->backEnd->DatabaseComponent();
        placeClient(*c, o);
        if (o.Probe.Connected)
            o.Probe.Connected(i, *c->database);
        if (i == 0) {
            keys.table1 = ::keys(c->database->Connection(), QStringLiteral("SELECT OrderNo FROM Table1"));
            if (keys.table1.empty())
                throw EDatabaseError(QStringLiteral("Table1 does not have any records."));
            if (o.Workload == TClientsWorkload::ReadWrite) {
                const std::vector<int64_t> pairs =
                    ::keys(c->database->Connection(), QStringLiteral("SELECT OrderNo, ItemNo FROM Table2"));
                for (size_t k = 0; k + 1 < pairs.size(); k += 2)
                    keys.table2.emplace_back(int(pairs[k]), int(pairs[k + 1]));
                if (keys.table2.empty())
                    throw EDatabaseError(QStringLiteral("Table2 does not have any records."));
            }
            if (o.Workload == TClientsWorkload::Queries && o.Queries.isEmpty())
                throw EDatabaseError(QStringLiteral("No query is given."));
        }
        prepareClient(*c, o);
        clients.push_back(std::move(c));
    }

    TClientsResult result;
    if ((o.StopRequested && o.StopRequested()) || !WaitForClientsStart(o.StartAt, o.StopRequested)) {
        result.Stopped = true;
        return result;
    }
    Run run(o, keys);
    const Clock::time_point start = Clock::now();
    result.CountedFrom = QDateTime::currentDateTimeUtc().addSecs(std::max(0, o.WarmupSeconds));
    const Clock::time_point countFrom = start + std::chrono::seconds(std::max(0, o.WarmupSeconds));
    const Clock::time_point end = countFrom + std::chrono::seconds(seconds);
    for (auto& c : clients) {
        Client* client = c.get();
        client->schedule = TClientSchedule(o.Pacing, o.Clients, client->figures.Seed, start);
        client->thread = std::thread([&run, client, countFrom, end] {
            run.work(*client, countFrom, end);
            client->finished.store(true, std::memory_order_release);
        });
    }

    // Watches for the end, a stop, and each second's status.
    TLatencyHistogram soFar;
    int64_t lastDone = 0;
    Clock::time_point lastTick = start;
    int tick = 0;
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= end)
            break;
        if (o.StopRequested && o.StopRequested()) {
            result.Stopped = true;
            run.stop();
            // A client sees the stop once its transaction is done, which takes moments; one still in a call
            // after a short grace (waiting for a lock, in a long query) has the call interrupted. Interrupting
            // costs a server a connection and a round trip of its own per client, which for every client of a
            // run on a remote server would hold the stop up.
            const Clock::time_point graceEnd = Clock::now() + std::chrono::milliseconds(100);
            auto anyBusy = [&clients] {
                for (auto& c : clients)
                    if (!c->finished.load(std::memory_order_acquire))
                        return true;
                return false;
            };
            while (anyBusy() && Clock::now() < graceEnd)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            for (auto& c : clients)
                if (!c->finished.load(std::memory_order_acquire))
                    c->database->Interrupt();
            break;
        }
        if (now - lastTick >= std::chrono::seconds(1)) {
            drain(clients, soFar);
            int64_t doneNow = 0;
            for (auto& c : clients)
                doneNow += c->done.load(std::memory_order_relaxed);
            TClientsTick t;
            t.Second = ++tick;
            t.WarmingUp = now < countFrom;
            const double span = std::chrono::duration<double>(now - lastTick).count();
            t.PerSecond = double(doneNow - lastDone) / span;
            t.P99Us = soFar.ValueAtPercentile(99);
            t.Transactions = doneNow;
            lastDone = doneNow;
            lastTick = now;
            if (o.EverySecond)
                o.EverySecond(t);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (auto& c : clients)
        c->thread.join();
    const Clock::time_point ended = std::min(Clock::now(), end);
    result.Seconds = ended > countFrom ? std::chrono::duration<double>(ended - countFrom).count() : 0;

    result.PerSecond.assign(size_t(seconds), 0);
    QString error;
    for (auto& c : clients) {
        result.Latency.Merge(c->latency, error);
        result.ScheduleLag.Merge(c->schedule.Lag(), error);
        result.Skipped += c->schedule.Skipped();
        for (size_t s = 0; s < c->perSecond.size(); ++s)
            result.PerSecond[s] += c->perSecond[s];
        result.Clients.push_back(c->figures);
    }
    // A stop leaves the seconds it never reached out; a transaction that ended in the moment after the last
    // one reached counts in that one, so the seconds still add up to the transactions.
    if (result.Stopped) {
        const size_t reached = std::min(result.PerSecond.size(), size_t(std::ceil(result.Seconds)));
        int64_t later = 0;
        for (size_t s = reached; s < result.PerSecond.size(); ++s)
            later += result.PerSecond[s];
        result.PerSecond.resize(reached);
        if (reached > 0)
            result.PerSecond.back() += later;
    }
    return result;
}
