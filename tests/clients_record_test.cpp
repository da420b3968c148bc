// The figures of a clients run in its record: written by the recorder and read back field by field, and a
// record from elsewhere whose figures cannot be true refused with its reason.
#include "results/ClientsRecordJson.h"
#include "results/RunRecordJson.h"
#include "results/RunRecorder.h"
#include "results/StepStatistics.h"
#include "support/TempFolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Three clients over a counted time of four seconds; the third ended at an error.
TClientsRecord sample()
{
    // The figures have to agree with one another, because the reader checks them against each
    // other: the seconds, the clients' counts and the histogram must all come to the same 30
    // transactions. Change one here and the others must follow, as must the numbers in the reasons
    // expected further down.
    TClientsRecord c;
    c.workload = QStringLiteral("read-write");
    c.durationSeconds = 4;
    c.warmupSeconds = 1;
    c.seconds = 4;
    c.seed = 18446744073709551610u; // near 2^64: no JSON number holds it exactly
    // 10 + 12 + 0 + 8 = 30 over four entries, one for each second of the duration; a second in
    // which nothing finished keeps its 0 so that the later ones stay in place.
    c.perSecond = {10, 12, 0, 8};
    // 14 + 13 + 3 = 30 transactions and 2 + 0 + 1 = 3 retries. Each seed is the run's seed plus
    // the client's index, which the reader insists on; the largest, seed + 2, still fits in 64
    // bits. The third client's error comes with a kind, since one without the other is refused.
    c.clients = {{c.seed, 14, 2, {}, {}, {}, {}},
                 {c.seed + 1, 13, 0, {}, {}, {}, {}},
                 {c.seed + 2, 3, 1, QStringLiteral("connection lost"), QStringLiteral("error"), {}, {}}};
    // One value for each of the 30 transactions, spread unevenly from 37 to 30 * 30 * 37 = 33300.
    for (int i = 1; i <= 30; ++i)
        c.latency.Record(uint64_t(i * i * 37));
    return c;
}

// The record of a clients run as the recorder writes it, its one span counting the transactions.
QJsonObject sampleRecordJson(const TClientsRecord& c)
{
    // Filled in by hand and turned straight into JSON, so the tests that use it need neither a
    // recorder nor a file on disk.
    TRunRecord r;
    r.run.id = QStringLiteral("6c7f6d1e-1111-4222-8333-944455556666");
    r.run.start = QDateTime::fromMSecsSinceEpoch(1765000000000, Qt::UTC);
    r.run.end = r.run.start.addSecs(6);
    r.run.programVersion = QStringLiteral("1.0.0.100");
    r.run.test = QStringLiteral("Concurrent Clients Test");
    r.engine.slot = QStringLiteral("DBISAM");
    r.engine.engine = QStringLiteral("SQLite");
    r.engine.version = QStringLiteral("3.40.1");
    r.engine.connection = QStringLiteral("embedded");
    r.spans = {{QStringLiteral("Clients 3"), TSpanKind::Execute, 1, 4000, c.Transactions()}};
    // The steps are computed from the spans just set, so the two parts of the record cannot
    // disagree.
    r.steps = RunStatistics(r.spans);
    r.clients = c;
    return RunRecordToJson(r);
}

// Compares the stored figures, not the totals derived from them.
void expectSame(const TClientsRecord& a, const TClientsRecord& b)
{
    EXPECT_EQ(a.workload, b.workload);
    EXPECT_EQ(a.durationSeconds, b.durationSeconds);
    EXPECT_EQ(a.warmupSeconds, b.warmupSeconds);
    EXPECT_DOUBLE_EQ(a.seconds, b.seconds);
    EXPECT_EQ(a.seed, b.seed);
    EXPECT_EQ(a.stopped, b.stopped);
    EXPECT_EQ(a.latency, b.latency);
    EXPECT_EQ(a.perSecond, b.perSecond);
    // The loop indexes both lists by a's size, so differing sizes must end the helper here. ASSERT
    // leaves only this function: the calling test carries on, already marked as failed.
    ASSERT_EQ(a.clients.size(), b.clients.size());
    for (size_t i = 0; i < a.clients.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.clients[i].seed, b.clients[i].seed);
        EXPECT_EQ(a.clients[i].transactions, b.clients[i].transactions);
        EXPECT_EQ(a.clients[i].retries, b.clients[i].retries);
        EXPECT_EQ(a.clients[i].error, b.clients[i].error);
        EXPECT_EQ(a.clients[i].errorKind, b.clients[i].errorKind);
    }
}

TEST(ClientsRecord, TheRecorderWritesTheFiguresAndTheFileReadsBackTheSame)
{
    TempFolder folder;
    TRunRecorder recorder;
    // The figures belong to one run of the recorder, so they are set between its BeginRun and its
    // EndRun.
    recorder.BeginRun(QStringLiteral("Concurrent Clients Test"), {{QStringLiteral("clients"), 3}});
    const TClientsRecord c = sample();
    recorder.SetClients(c);
    recorder.AddSpan(QStringLiteral("Clients 3"), TSpanKind::Execute, 1, std::chrono::seconds(4), c.Transactions());
    const QString file = recorder.EndRun(folder.path());
    ASSERT_FALSE(file.isEmpty());

    TRunRecord back;
    QString error;
    ASSERT_TRUE(ReadRunRecord(file, back, error)) << error.toStdString();
    ASSERT_TRUE(back.clients.has_value());
    expectSame(*back.clients, c);
    // The totals are worked out from what was read back: 14 + 13 + 3 transactions, 2 + 0 + 1
    // retries, and 30 transactions over 4 seconds make 7.5 a second.
    EXPECT_EQ(back.clients->Transactions(), 30);
    EXPECT_EQ(back.clients->Retries(), 3);
    EXPECT_DOUBLE_EQ(back.clients->Throughput(), 7.5);

    // The next run of the recorder is no clients run: it keeps no figures of the one before.
    recorder.BeginRun(QStringLiteral("SQL Update Test"));
    recorder.AddSpan(QStringLiteral("Update"), TSpanKind::Execute, 1, std::chrono::milliseconds(3));
    const QString other = recorder.EndRun(folder.path());
    // The same record is read into again while it still holds the first run's clients, so the
    // check below also shows that a successful read replaces them.
    ASSERT_TRUE(ReadRunRecord(other, back, error)) << error.toStdString();
    EXPECT_FALSE(back.clients.has_value());
    // Looks at the raw JSON as well, since an empty optional alone would not tell a key that was
    // left out from one the reader passed over.
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QJsonDocument::fromJson(f.readAll()).object().contains(QStringLiteral("clients")));
}

TEST(ClientsRecord, AStoppedRunKeepsTheSecondsItReached)
{
    // Asked for 600 seconds and stopped after 3.5. The fourth second was begun, so there are four
    // entries, and they still add up to 30. Only the stopped flag lets the list be shorter than
    // the duration: the same shortfall in a run that was not stopped is refused in the next test.
    TClientsRecord c = sample();
    c.durationSeconds = 600;
    c.seconds = 3.5;
    c.stopped = true;
    c.perSecond = {10, 12, 8, 0};
    TRunRecord back;
    QString error;
    ASSERT_TRUE(RunRecordFromJson(sampleRecordJson(c), back, error)) << error.toStdString();
    expectSame(*back.clients, c);
}

TEST(ClientsRecord, FiguresThatCannotBeTrueAreRefusedWithTheirReason)
{
    using Edit = std::function<void(QJsonObject&)>;
    // An edit is applied to the "clients" object alone, not to the whole record. It runs long
    // after this call has returned, so it holds its own copy of the value; the key is kept as a
    // bare pointer and must therefore be a string literal.
    const auto set = [](const char* key, QJsonValue v) {
        return Edit([key, v](QJsonObject& c) { c.insert(QLatin1String(key), v); });
    };
    const auto remove = [](const char* key) { return Edit([key](QJsonObject& c) { c.remove(QLatin1String(key)); }); };
    // Changes one client of the list.
    const auto client = [](int i, const char* key, QJsonValue v) {
        // The index counts from 0 while the reader's messages count from 1, so client(1, ...) is
        // reported as "client 2". An undefined value stands for taking the key out.
        return Edit([i, key, v](QJsonObject& c) {
            QJsonArray list = c.value(QLatin1String("per_client")).toArray();
            QJsonObject o = list[i].toObject();
            if (v.isUndefined())
                o.remove(QLatin1String(key));
            else
                o.insert(QLatin1String(key), v);
            // value() and toObject() gave copies, so the changed client goes back into the list
            // and the list back into the object; without both steps the edit would be lost.
            list[i] = o;
            c.insert(QStringLiteral("per_client"), list);
        });
    };
    QJsonArray manyClients;
    // 257 is one past the limit of 256. The seeds and counts do not fit the run either, but the
    // reason expected is the size of the list, so that has to be checked first.
    for (int i = 0; i < 257; ++i)
        manyClients.append(QJsonObject{{"seed", QString::number(i)}, {"transactions", 0}, {"retries", 0}});
    QJsonObject badLayout = sample().latency.ToJson();
    // Only the layout is changed; the counts stay those of the sample.
    badLayout.insert(QStringLiteral("layout"),
                     QJsonObject{{"lowest", 3}, {"highest", 3600000000.0}, {"sub_bucket_bits", 7}});
    QJsonObject fewerCounted = sample().latency.ToJson();
    {
        // A well-formed histogram with 29 of the sample's 30 values, so nothing but its count can
        // be the cause of the refusal.
        TLatencyHistogram h;
        for (int i = 1; i <= 29; ++i)
            h.Record(uint64_t(i * i * 37));
        fewerCounted = h.ToJson();
    }
    // Where it can, a case leaves the other rules satisfied so that only the one it names is
    // broken: {10, 12, -1, 9} and {10, 12, 0.5, 7.5} still add up to 30, as do the lists with a
    // second too many or too few. The cases about sums break just that: {10, 12, 1, 8} makes 31,
    // and 12 for the second client makes 14 + 12 + 3 = 29.
    const struct {
        const char* name;
        Edit edit;
        // A part of the message that must appear in it, not the whole; the prefix "clients: " is
        // checked separately.
        const char* reason;
    } cases[] = {
        {"unknown workload", set("workload", "write"), "\"workload\" is not read, read-write or queries"},
        {"workload missing", remove("workload"), "\"workload\" is not"},
        {"duration 0", set("duration_s", 0), "\"duration_s\" is 0"},
        {"duration a fraction", set("duration_s", 4.5), "\"duration_s\" is 4.5, not a whole number"},
        {"duration beyond a day", set("duration_s", 86401), "\"duration_s\" is 86401"},
        {"duration a text", set("duration_s", "4"), "\"duration_s\" is not a number"},
        {"warm-up negative", set("warmup_s", -1), "\"warmup_s\" is -1"},
        {"seconds beyond the duration", set("seconds", 4.5), "\"seconds\" is not a time from 0 to the duration"},
        {"seconds negative", set("seconds", -0.1), "\"seconds\" is not a time"},
        {"seed a number", set("seed", 5), "\"seed\" is not a whole number from 0 to 2^64 - 1 in a text"},
        {"seed past 2^64", set("seed", "18446744073709551616"), "\"seed\" is not a whole number"},
        {"seed signed", set("seed", "-1"), "\"seed\" is not a whole number"},
        {"stopped missing", remove("stopped"), "\"stopped\" is neither true nor false"},
        {"per second not a list", set("per_second", 30), "\"per_second\" is not a list"},
        {"a second negative", set("per_second", QJsonArray{10, 12, -1, 9}), "second 3 of \"per_second\" is -1"},
        {"a second a fraction", set("per_second", QJsonArray{10, 12, 0.5, 7.5}), "second 3 of \"per_second\" is 0.5"},
        {"a second a text", set("per_second", QJsonArray{10, 12, "0", 8}),
         "second 3 of \"per_second\" is not a number"},
        {"seconds adding up to more", set("per_second", QJsonArray{10, 12, 1, 8}),
         "the seconds of \"per_second\" add up to 31, not to the 30 transactions"},
        {"seconds beyond the run's", set("per_second", QJsonArray{10, 12, 0, 8, 0}),
         "\"per_second\" has 5 seconds, but the run asked for 4"},
        {"fewer seconds in a run that was not stopped", set("per_second", QJsonArray{10, 12, 8}),
         "\"per_second\" has 3 seconds, but the run asked for 4"},
        {"seconds that overflow a sum",
         set("per_second", QJsonArray{9007199254740992.0, 9007199254740992.0, 9007199254740992.0, 0}), "add up to"},
        {"no clients", set("per_client", QJsonArray{}), "\"per_client\" is not a list of 1 to 256 clients"},
        {"too many clients", set("per_client", manyClients), "\"per_client\" is not a list of 1 to 256 clients"},
        {"a client not an object", set("per_client", QJsonArray{1}), "client 1 is not an object"},
        {"a client's count negative", client(1, "transactions", -13), "client 2: \"transactions\" is -13"},
        {"a client's retries missing", client(0, "retries", QJsonValue::Undefined),
         "client 1: \"retries\" is not a number"},
        {"clients adding up to less", client(1, "transactions", 12),
         "the clients' transactions add up to 29, not to the 30 transactions"},
        {"a client's seed out of place", client(2, "seed", "18446744073709551610"),
         "client 3: its seed is not the run's seed plus 2"},
        {"an error of no kind", client(2, "error_kind", QJsonValue::Undefined), "client 3: an error is a text"},
        {"an error of an unknown kind", client(2, "error_kind", "crash"), "client 3: the error's kind is neither"},
        {"an error far too long", client(2, "error", QString(5000, u'x')), "client 3: an error is a text of 1 to 4096"},
        {"histogram missing", remove("latency_us"), "\"latency_us\": not an object"},
        {"histogram of a layout its reader refuses", set("latency_us", badLayout), "\"latency_us\": "},
        {"histogram counting another number", set("latency_us", fewerCounted),
         "\"latency_us\" counts 29 transactions, not 30"},
        {"transactions past 2^53", set("transactions", 1e300), "\"transactions\" is 1e+300"},
        {"throughput that is not the count over the time", set("transactions_per_s", 75),
         "\"transactions_per_s\" is not the transactions over the seconds, 7.5"},
    };
    const QJsonObject valid = sampleRecordJson(sample());
    TRunRecord record;
    QString error;
    // The unedited record must be accepted first, or every refusal below could come from the base
    // record and not from the edit.
    ASSERT_TRUE(RunRecordFromJson(valid, record, error)) << error.toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy, so edits do not pile up from one to the next.
        QJsonObject o = valid;
        QJsonObject clients = o.value(QLatin1String("clients")).toObject();
        c.edit(clients);
        // The edit worked on a copy of the inner object, which takes effect only once it is put
        // back.
        o.insert(QStringLiteral("clients"), clients);
        TRunRecord r;
        // A marker to show that the caller's record is not written to before all the figures have
        // passed.
        r.run.test = QStringLiteral("untouched");
        // Without this, the message of the case before could satisfy the checks on a refusal that
        // gave no reason.
        error.clear();
        EXPECT_FALSE(RunRecordFromJson(o, r, error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("clients: "))) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        EXPECT_EQ(r.run.test, QStringLiteral("untouched")) << "a refused record leaves nothing behind";
    }
    // The edits above need an object to work on, so a "clients" of the wrong type is tried on its
    // own. Here the whole message is compared, which also rules out one left over from the last
    // case.
    QJsonObject notAnObject = valid;
    notAnObject.insert(QStringLiteral("clients"), QJsonArray{});
    EXPECT_FALSE(RunRecordFromJson(notAnObject, record, error));
    EXPECT_EQ(error, QStringLiteral("clients: not an object"));
}

} // namespace
