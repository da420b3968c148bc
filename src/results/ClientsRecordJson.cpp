/*
 * Writes a clients record as JSON and reads it back, accepting only a record whose parts agree
 * with one another. The reader checks each field's type and range first, with the helpers for
 * merged runs, open-loop figures and clients, and then compares the totals that the writer stored
 * more than once. Order matters: the merged runs are read before the limits on seconds and
 * clients, which depend on them, and before the seeds, which are checked run by run. The first
 * failed check sets the error text and ends the reading.
 */
#include "results/ClientsRecordJson.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kMostCount = 9007199254740992.0; // 2^53, the last whole number a JSON number holds exactly
constexpr int kLongestError = 4096;               // an engine's message, its words in brackets included

// The sum of counts of at most kMostCount each, kept from passing kMostCount (then no count can match it).
int64_t sumOf(const std::vector<int64_t>& values)
{
    // Each value is at most 2^53, so the step that passes the limit is still far inside the range
    // of int64_t. Going on through a long list could overflow it.
    int64_t n = 0;
    for (int64_t v : values) {
        n += v;
        if (double(n) > kMostCount)
            return n;
    }
    return n;
}

// A seed is its decimal digits in a text: a JSON number holds no more than 2^53 exactly.
QString seedText(uint64_t seed) { return QString::number(seed); }

// False for a missing value as well, since that is not a string either.
bool seedFrom(const QJsonValue& v, uint64_t& seed)
{
    if (!v.isString())
        return false;
    const QString t = v.toString();
    // The largest seed, 18446744073709551615, has 20 digits.
    if (t.isEmpty() || t.size() > 20)
        return false;
    // Checked by hand because toULongLong() would also take a sign or surrounding spaces.
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    // Twenty digits can still be too large, as 99999999999999999999 is; ok is then false.
    bool ok = false;
    seed = t.toULongLong(&ok, 10);
    return ok;
}

// A whole number from 0 to most, in error as "<what> is <value>, not ..." when it is not.
bool whole(const QJsonValue& v, const QString& what, double most, int64_t& out, QString& error)
{
    // A key that is absent gives an undefined value and fails here, so each field read through
    // this function is required.
    if (!v.isDouble()) {
        error = QStringLiteral("%1 is not a number").arg(what);
        return false;
    }
    const double d = v.toDouble();
    // With most at 256, the values 0 and 256 pass, while -1, 2.5 and 257 fail. The limits passed
    // in are at most 2^53, which keeps the conversion to int64_t below exact.
    if (!std::isfinite(d) || d < 0 || d != std::floor(d) || d > most) {
        error = QStringLiteral("%1 is %2, not a whole number from 0 to %3").arg(what).arg(d).arg(most, 0, 'f', 0);
        return false;
    }
    out = int64_t(d);
    return true;
}

// Milliseconds are kept because the counted times of merged runs are lined up by these starts.
QString utcText(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

// An ISO 8601 date and time; an invalid one when the text is none.
QDateTime utcFrom(const QJsonValue& v)
{
    if (!v.isString())
        return {};
    const QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    // An offset is converted, so 12:00 at +02:00 becomes 10:00 UTC.
    return t.isValid() ? t.toUTC() : QDateTime();
}

constexpr int kLongestServer = 1024; // "host:port" of a client's server

// Fills s field by field and stops at the first bad one, so s may be half filled on failure. The
// place counts from 0 but is shown from 1, and duration is the merged record's, which bounds this
// run's seconds.
bool readSource(const QJsonValue& v, int place, int duration, TClientsSource& s, QString& error)
{
    const QString where = QStringLiteral("merged run %1").arg(place + 1);
    if (!v.isObject()) {
        error = QStringLiteral("%1 is not an object").arg(where);
        return false;
    }
    const QJsonObject o = v.toObject();
    const QJsonValue id = o.value(QLatin1String("run_id"));
    // toString() gives an empty text for other types, so the type is tested beside the length.
    s.runId = id.toString();
    if (!id.isString() || s.runId.isEmpty() || s.runId.size() > kLongestRunId) {
        error = QStringLiteral("%1: \"run_id\" is not a text of 1 to %2 characters").arg(where).arg(kLongestRunId);
        return false;
    }
    if (!seedFrom(o.value(QLatin1String("seed")), s.seed)) {
        error = QStringLiteral("%1: \"seed\" is not a whole number from 0 to 2^64 - 1 in a text").arg(where);
        return false;
    }
    // The limit here is that of a single process, not the larger one of a merged record.
    int64_t clients = 0;
    if (!whole(o.value(QLatin1String("clients")), where + QStringLiteral(": \"clients\""), kMostClients, clients,
               error))
        return false;
    // whole() accepts 0, but a run without clients would have no place in the merged list.
    if (clients < 1) {
        error = QStringLiteral("%1: \"clients\" is 0, not a whole number from 1").arg(where);
        return false;
    }
    s.clients = int(clients);
    s.countedFrom = utcFrom(o.value(QLatin1String("counted_from_utc")));
    // Required here, though a record of one run may go without it.
    if (!s.countedFrom.isValid()) {
        error = QStringLiteral("%1: \"counted_from_utc\" is not a date and time").arg(where);
        return false;
    }
    const QJsonValue seconds = o.value(QLatin1String("seconds"));
    // The default of -1 makes a value that is not a number fail the range test too.
    s.seconds = seconds.toDouble(-1);
    if (!seconds.isDouble() || !std::isfinite(s.seconds) || s.seconds < 0 || s.seconds > double(duration)) {
        error = QStringLiteral("%1: \"seconds\" is not a time from 0 to the duration, %2 s").arg(where).arg(duration);
        return false;
    }
    const QJsonValue stopped = o.value(QLatin1String("stopped"));
    if (!stopped.isBool()) {
        error = QStringLiteral("%1: \"stopped\" is neither true nor false").arg(where);
        return false;
    }
    s.stopped = stopped.toBool();
    return true;
}

// An open loop's figures: all of them with a rate, none without.
bool readOpenLoop(const QJsonObject& o, TClientsRecord& r, QString& error)
{
    const QJsonValue rate = o.value(QLatin1String("rate_per_s"));
    if (rate.isUndefined()) {
        // Without a rate the record is a closed loop and r keeps its zeros. One of these keys on
        // its own would be dropped unnoticed, so it is refused.
        for (const char* key : {"latency_limit_ms", "skipped", "schedule_lag_us"})
            if (o.contains(QLatin1String(key))) {
                error = QStringLiteral("\"%1\" without \"rate_per_s\"").arg(QLatin1String(key));
                return false;
            }
        return true;
    }
    r.rate = rate.toDouble(-1);
    // A rate of 0 is refused because OpenLoop() tells the two kinds apart by a rate above 0.
    if (!rate.isDouble() || !std::isfinite(r.rate) || r.rate <= 0 || r.rate > kMostClientsRate) {
        error = QStringLiteral("\"rate_per_s\" is not a rate above 0 and up to %1").arg(kMostClientsRate, 0, 'f', 0);
        return false;
    }
    int64_t limit = 0, skipped = 0;
    // Both keys must be present, but either may be 0; a latency limit of 0 means none.
    if (!whole(o.value(QLatin1String("latency_limit_ms")), QStringLiteral("\"latency_limit_ms\""), kMostLatencyLimitMs,
               limit, error)
        || !whole(o.value(QLatin1String("skipped")), QStringLiteral("\"skipped\""), kMostCount, skipped, error))
        return false;
    r.latencyLimitMs = int(limit);
    r.skipped = skipped;
    const QJsonValue lag = o.value(QLatin1String("schedule_lag_us"));
    QString why;
    // When the value is no object, FromJson() is not called and why stays empty, which selects the
    // other message.
    if (!lag.isObject() || !TLatencyHistogram::FromJson(lag.toObject(), r.scheduleLag, why)) {
        error = QStringLiteral("\"schedule_lag_us\": %1").arg(why.isEmpty() ? QStringLiteral("not an object") : why);
        return false;
    }
    return true;
}

// Checks one client by itself; whether its seed fits its run is left to the caller, which knows
// the run and the client's place in it.
bool readClient(const QJsonValue& v, int place, TClientCount& c, QString& error)
{
    const QString where = QStringLiteral("client %1").arg(place + 1);
    if (!v.isObject()) {
        error = QStringLiteral("%1 is not an object").arg(where);
        return false;
    }
    const QJsonObject o = v.toObject();
    if (!seedFrom(o.value(QLatin1String("seed")), c.seed)) {
        error = QStringLiteral("%1: \"seed\" is not a whole number from 0 to 2^64 - 1 in a text").arg(where);
        return false;
    }
    if (!whole(o.value(QLatin1String("transactions")), where + QStringLiteral(": \"transactions\""), kMostCount,
               c.transactions, error)
        || !whole(o.value(QLatin1String("retries")), where + QStringLiteral(": \"retries\""), kMostCount, c.retries,
                  error))
        return false;
    const QJsonValue server = o.value(QLatin1String("server"));
    // The server may be absent, but once it is given it must not be empty and its role is
    // required, just as the writer puts both or neither.
    if (!server.isUndefined()) {
        c.server = server.toString();
        if (!server.isString() || c.server.isEmpty() || c.server.size() > kLongestServer) {
            error = QStringLiteral("%1: \"server\" is not a text of 1 to %2 characters").arg(where).arg(kLongestServer);
            return false;
        }
        c.serverRole = o.value(QLatin1String("server_role")).toString();
        if (c.serverRole != QLatin1String("primary") && c.serverRole != QLatin1String("standby")) {
            error = QStringLiteral("%1: \"server_role\" is neither \"primary\" nor \"standby\"").arg(where);
            return false;
        }
    }
    const QJsonValue message = o.value(QLatin1String("error"));
    const QJsonValue kind = o.value(QLatin1String("error_kind"));
    // Neither key means the client ran to its end. One without the other falls through and fails
    // below, because an undefined value is not a string.
    if (message.isUndefined() && kind.isUndefined())
        return true;
    if (!message.isString() || !kind.isString() || message.toString().isEmpty()
        || message.toString().size() > kLongestError) {
        error =
            QStringLiteral("%1: an error is a text of 1 to %2 characters with its kind").arg(where).arg(kLongestError);
        return false;
    }
    c.error = message.toString();
    c.errorKind = kind.toString();
    // The kind is a closed set, so a new kind has to be added here before records holding it can
    // be read.
    if (c.errorKind != QLatin1String("retry limit") && c.errorKind != QLatin1String("error")) {
        error = QStringLiteral("%1: the error's kind is neither \"retry limit\" nor \"error\"").arg(where);
        return false;
    }
    return true;
}

} // namespace

bool ValidClientsTag(const QString& tag)
{
    if (tag.isEmpty() || tag.size() > kLongestClientsTag)
        return false;
    // isLetterOrNumber() also accepts letters and digits of other scripts; the test against 128
    // leaves only the ASCII ones.
    for (QChar c : tag)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'.' && c != u'_' && c != u'-')
            return false;
    return true;
}

// The total is derived from the clients each time, so Throughput() and the JSON follow any change
// to the list.
int64_t TClientsRecord::Transactions() const
{
    int64_t n = 0;
    for (const TClientCount& c : clients)
        n += c.transactions;
    return n;
}

int64_t TClientsRecord::Retries() const
{
    int64_t n = 0;
    for (const TClientCount& c : clients)
        n += c.retries;
    return n;
}

QJsonObject ClientsRecordToJson(const TClientsRecord& r)
{
    // Counts are written as doubles, the form of a JSON number, which is exact for whole numbers
    // up to 2^53.
    QJsonArray perSecond, clients;
    for (int64_t n : r.perSecond)
        perSecond.append(double(n));
    for (const TClientCount& c : r.clients) {
        QJsonObject client{{QStringLiteral("seed"), seedText(c.seed)},
                           {QStringLiteral("transactions"), double(c.transactions)},
                           {QStringLiteral("retries"), double(c.retries)}};
        // Left out rather than written empty: the reader refuses an empty server but accepts a
        // missing one.
        if (!c.server.isEmpty()) {
            client.insert(QStringLiteral("server"), c.server);
            client.insert(QStringLiteral("server_role"), c.serverRole);
        }
        if (!c.error.isEmpty()) {
            client.insert(QStringLiteral("error"), c.error);
            client.insert(QStringLiteral("error_kind"), c.errorKind);
        }
        clients.append(client);
    }
    // The total and the throughput could be worked out from the other fields; they are stored so
    // that the reader can hold them against the details.
    QJsonObject o{{QStringLiteral("workload"), r.workload},
                  {QStringLiteral("duration_s"), r.durationSeconds},
                  {QStringLiteral("warmup_s"), r.warmupSeconds},
                  {QStringLiteral("seconds"), r.seconds},
                  {QStringLiteral("seed"), seedText(r.seed)},
                  {QStringLiteral("stopped"), r.stopped},
                  {QStringLiteral("transactions"), double(r.Transactions())},
                  {QStringLiteral("transactions_per_s"), r.Throughput()},
                  {QStringLiteral("per_second"), perSecond},
                  {QStringLiteral("latency_us"), r.latency.ToJson()},
                  {QStringLiteral("per_client"), clients}};
    // A record without a valid start omits the key, which the reader takes as not known.
    if (r.countedFrom.isValid())
        o.insert(QStringLiteral("counted_from_utc"), utcText(r.countedFrom));
    // These four keys go in together, since the reader wants all of them with a rate and none
    // without.
    if (r.OpenLoop()) {
        o.insert(QStringLiteral("rate_per_s"), r.rate);
        o.insert(QStringLiteral("latency_limit_ms"), r.latencyLimitMs);
        o.insert(QStringLiteral("skipped"), double(r.skipped));
        o.insert(QStringLiteral("schedule_lag_us"), r.scheduleLag.ToJson());
    }
    if (!r.tag.isEmpty())
        o.insert(QStringLiteral("tag"), r.tag);
    // The sources keep their order, because the reader assigns the clients in "per_client" to them
    // by position.
    if (r.Merged()) {
        QJsonArray sources;
        for (const TClientsSource& s : r.sources)
            sources.append(QJsonObject{{QStringLiteral("run_id"), s.runId},
                                       {QStringLiteral("seed"), seedText(s.seed)},
                                       {QStringLiteral("clients"), s.clients},
                                       {QStringLiteral("counted_from_utc"), utcText(s.countedFrom)},
                                       {QStringLiteral("seconds"), s.seconds},
                                       {QStringLiteral("stopped"), s.stopped}});
        o.insert(QStringLiteral("merged_from"), sources);
    }
    return o;
}

bool ClientsRecordFromJson(const QJsonObject& o, TClientsRecord& record, QString& error)
{
    // Everything is read into a local record, so the caller's stays as it was when a check fails.
    TClientsRecord r;
    const QJsonValue workload = o.value(QLatin1String("workload"));
    r.workload = workload.toString();
    if (!workload.isString()
        || (r.workload != QLatin1String("read") && r.workload != QLatin1String("read-write")
            && r.workload != QLatin1String("queries"))) {
        error = QStringLiteral("\"workload\" is not read, read-write or queries");
        return false;
    }
    // The stated total is not kept in the record; it is the number that the later checks compare
    // with.
    int64_t duration = 0, warmup = 0, transactions = 0;
    if (!whole(o.value(QLatin1String("duration_s")), QStringLiteral("\"duration_s\""), kMostClientsSeconds, duration,
               error)
        || !whole(o.value(QLatin1String("warmup_s")), QStringLiteral("\"warmup_s\""), kMostWarmupSeconds, warmup, error)
        || !whole(o.value(QLatin1String("transactions")), QStringLiteral("\"transactions\""), kMostCount, transactions,
                  error))
        return false;
    if (duration < 1) {
        error = QStringLiteral("\"duration_s\" is 0, not a whole number from 1");
        return false;
    }
    r.durationSeconds = int(duration);
    r.warmupSeconds = int(warmup);
    const QJsonValue seconds = o.value(QLatin1String("seconds"));
    r.seconds = seconds.toDouble(-1);
    // Only the lower bound is tested here. The upper one depends on whether the record is merged,
    // which is not known yet.
    if (!seconds.isDouble() || !std::isfinite(r.seconds) || r.seconds < 0) {
        error = QStringLiteral("\"seconds\" is not a time from 0 to the duration, %1 s").arg(duration);
        return false;
    }
    if (!seedFrom(o.value(QLatin1String("seed")), r.seed)) {
        error = QStringLiteral("\"seed\" is not a whole number from 0 to 2^64 - 1 in a text");
        return false;
    }
    const QJsonValue stopped = o.value(QLatin1String("stopped"));
    if (!stopped.isBool()) {
        error = QStringLiteral("\"stopped\" is neither true nor false");
        return false;
    }
    r.stopped = stopped.toBool();
    const QJsonValue countedFrom = o.value(QLatin1String("counted_from_utc"));
    // A missing start is accepted, but one that is present and unreadable is an error.
    if (!countedFrom.isUndefined()) {
        r.countedFrom = utcFrom(countedFrom);
        if (!r.countedFrom.isValid()) {
            error = QStringLiteral("\"counted_from_utc\" is not a date and time");
            return false;
        }
    }
    const QJsonValue tag = o.value(QLatin1String("tag"));
    if (!tag.isUndefined()) {
        r.tag = tag.toString();
        if (!tag.isString() || !ValidClientsTag(r.tag)) {
            error = QStringLiteral("\"tag\" is not 1 to %1 letters, digits, dots, underscores and dashes")
                        .arg(kLongestClientsTag);
            return false;
        }
    }
    const QJsonValue merged = o.value(QLatin1String("merged_from"));
    if (!merged.isUndefined()) {
        if (!merged.isArray() || merged.toArray().isEmpty()) {
            error = QStringLiteral("\"merged_from\" is not a list of the runs merged");
            return false;
        }
        const QJsonArray list = merged.toArray();
        // Tested before the resize below, so that an oversized list does not decide how much is
        // allocated. Each run has at least one client, so more runs than clients could not fit
        // anyway.
        if (list.size() > kMostMergedClients) {
            error = QStringLiteral("\"merged_from\" lists more runs than a record takes clients");
            return false;
        }
        r.sources.resize(size_t(list.size()));
        for (int i = 0; i < list.size(); ++i)
            if (!readSource(list[i], i, int(duration), r.sources[size_t(i)], error))
                return false;
        // The key is optional above; only now is it known that this record is merged and needs it.
        if (!r.countedFrom.isValid()) {
            error = QStringLiteral("a merged record has no \"counted_from_utc\"");
            return false;
        }
    }
    if (!readOpenLoop(o, r, error))
        return false;
    // A merged record lays its runs' seconds side by side on the wall clock: it may count a little longer.
    const int64_t longest = duration + (r.Merged() ? kMostMergeSpreadSeconds : 0);
    // For a duration of 60, a single run may count up to 60 seconds and a merged one up to 61.
    if (r.seconds > double(longest)) {
        error = QStringLiteral("\"seconds\" is not a time from 0 to the duration, %1 s").arg(longest);
        return false;
    }

    const QJsonValue perSecond = o.value(QLatin1String("per_second"));
    if (!perSecond.isArray()) {
        error = QStringLiteral("\"per_second\" is not a list");
        return false;
    }
    // For a duration of 60, a single run that was not stopped needs exactly 60 entries and a
    // merged one 60 or 61. A stopped run may have fewer, even none, but no more than its limit.
    const QJsonArray seconds_ = perSecond.toArray();
    // A run ends with a count for every second it was asked for; a stopped one with those it reached.
    if (seconds_.size() > longest || (!r.stopped && seconds_.size() < duration)
        || (!r.stopped && !r.Merged() && seconds_.size() != duration)) {
        error = QStringLiteral("\"per_second\" has %1 seconds, but the run asked for %2%3")
                    .arg(seconds_.size())
                    .arg(duration)
                    .arg(r.stopped ? QStringLiteral(" at most") : QString());
        return false;
    }
    r.perSecond.reserve(size_t(seconds_.size()));
    for (int i = 0; i < seconds_.size(); ++i) {
        int64_t n = 0;
        if (!whole(seconds_[i], QStringLiteral("second %1 of \"per_second\"").arg(i + 1), kMostCount, n, error))
            return false;
        r.perSecond.push_back(n);
    }

    const QJsonValue clients = o.value(QLatin1String("per_client"));
    // Depends on r.sources, so the merged runs must have been read by now.
    const int most = r.Merged() ? kMostMergedClients : kMostClients;
    if (!clients.isArray() || clients.toArray().isEmpty() || clients.toArray().size() > most) {
        error = QStringLiteral("\"per_client\" is not a list of 1 to %1 clients").arg(most);
        return false;
    }
    const QJsonArray list = clients.toArray();
    // Each run's clients drew from its seed plus their place among its clients; a record of one run is its
    // own source.
    std::vector<TClientsSource> sources = r.sources;
    // With the whole list as one source, the seed check below serves both kinds of record. Its run
    // id and times stay blank because only the seed and the number of clients are used.
    if (sources.empty())
        sources.push_back({QString(), r.seed, int(list.size()), {}, 0, false});
    int64_t listed = 0;
    for (const TClientsSource& s : sources)
        listed += s.clients;
    // Also keeps the loop below inside both lists, since it advances by the sources' numbers of
    // clients and not by the list's size.
    if (listed != list.size()) {
        error =
            QStringLiteral("the merged runs have %1 clients, but \"per_client\" lists %2").arg(listed).arg(list.size());
        return false;
    }
    if (r.Merged() && r.seed != r.sources.front().seed) {
        error = QStringLiteral("\"seed\" is not the first merged run's seed");
        return false;
    }
    r.clients.resize(size_t(list.size()));
    // The index i runs on through the whole list while k starts again with each source. Runs of 2
    // and 3 clients with seeds 100 and 500 must list the seeds 100, 101, 500, 501, 502.
    int i = 0;
    for (const TClientsSource& s : sources)
        for (int k = 0; k < s.clients; ++k, ++i) {
            if (!readClient(list[i], i, r.clients[size_t(i)], error))
                return false;
            // The sum is unsigned and wraps: after the largest seed, the next client's is 0.
            if (r.clients[size_t(i)].seed != s.seed + uint64_t(k)) {
                error = r.Merged()
                            ? QStringLiteral("client %1: its seed is not its run's seed plus %2").arg(i + 1).arg(k)
                            : QStringLiteral("client %1: its seed is not the run's seed plus %2").arg(i + 1).arg(k);
                return false;
            }
        }

    const QJsonValue latency = o.value(QLatin1String("latency_us"));
    QString why;
    // Read after the clients but before the totals, which need its count.
    if (!latency.isObject() || !TLatencyHistogram::FromJson(latency.toObject(), r.latency, why)) {
        error = QStringLiteral("\"latency_us\": %1").arg(why.isEmpty() ? QStringLiteral("not an object") : why);
        return false;
    }

    // Every count is the same transactions seen another way.
    const int64_t bySecond = sumOf(r.perSecond);
    // Seconds of 3, 5 and 2 need a stated total of 10, clients that add up to 10 and a latency
    // histogram that counts 10.
    if (bySecond != transactions) {
        error = QStringLiteral("the seconds of \"per_second\" add up to %1, not to the %2 transactions")
                    .arg(bySecond)
                    .arg(transactions);
        return false;
    }
    if (r.Transactions() != transactions) {
        error = QStringLiteral("the clients' transactions add up to %1, not to the %2 transactions")
                    .arg(r.Transactions())
                    .arg(transactions);
        return false;
    }
    // Only an open loop has this histogram; in a closed loop it is empty and would not match. The
    // skipped transactions are not part of this comparison.
    if (r.OpenLoop() && r.scheduleLag.Count() != uint64_t(transactions)) {
        error = QStringLiteral("\"schedule_lag_us\" counts %1 transactions, not %2")
                    .arg(r.scheduleLag.Count())
                    .arg(transactions);
        return false;
    }
    // The cast loses nothing, because whole() has already refused a negative total.
    if (r.latency.Count() != uint64_t(transactions)) {
        error =
            QStringLiteral("\"latency_us\" counts %1 transactions, not %2").arg(r.latency.Count()).arg(transactions);
        return false;
    }
    const QJsonValue throughput = o.value(QLatin1String("transactions_per_s"));
    // Compared with a tolerance, since the seconds and the quotient are fractions. It is relative
    // above 1 and fixed below: 2000 per second may differ by 0.000002, and 0.5 by 0.000000001.
    // With no time counted the figure must be 0, within that tolerance.
    if (!throughput.isDouble()
        || std::abs(throughput.toDouble() - r.Throughput()) > 1e-9 * std::max(1.0, r.Throughput())) {
        error =
            QStringLiteral("\"transactions_per_s\" is not the transactions over the seconds, %1").arg(r.Throughput());
        return false;
    }
    // Reached only when every check has passed.
    record = std::move(r);
    return true;
}
