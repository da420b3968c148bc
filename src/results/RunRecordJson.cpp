/*
 * Turns run records into JSON and back, and is strict on the way back. A file is read into a
 * document, and RunRecordFromJson checks format and version, then the run, engine and machine,
 * then spans and steps, which must agree with each other, and last the optional clients. The
 * reading helpers are chained with ||, so the first failure stops the chain and its reason in
 * error is the one the caller sees. Records are built in local variables and handed over only when
 * all of it has been accepted.
 */
#include "results/RunRecordJson.h"

#include "results/ClientsRecordJson.h"
#include "results/StepStatistics.h"
#include "rtl/Files.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The largest index and record count a record may give: beyond them a figure is no count of this program.
constexpr double kMostIndex = std::numeric_limits<int>::max();
constexpr double kMostRecords = 9007199254740992.0; // 2^53, the last whole number a JSON number holds exactly

// Gives for example "2026-12-17T16:55:47.123Z". An invalid time becomes an empty text, which utc
// refuses when the record is read.
QString utcText(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

QJsonObject engineJson(const TEngineSettings& e)
{
    // A JSON object keeps its keys sorted and unique, so settings come back in the order of their
    // names, and of two with the same name the later value is kept.
    QJsonObject settings;
    for (const auto& s : e.settings)
        settings.insert(s.first, s.second);
    QJsonObject o{{QStringLiteral("slot"), e.slot},         {QStringLiteral("engine"), e.engine},
                  {QStringLiteral("version"), e.version},   {QStringLiteral("connection"), e.connection},
                  {QStringLiteral("database"), e.database}, {QStringLiteral("folder"), e.folder},
                  {QStringLiteral("settings"), settings}};
    // The host is left out when empty; readEngine treats it as optional, so it comes back empty.
    if (!e.host.isEmpty())
        o.insert(QStringLiteral("host"), e.host);
    return o;
}

QJsonObject machineJson(const TMachineInfo& m)
{
    return {{QStringLiteral("cpu_model"), m.cpuModel},
            {QStringLiteral("cpu_cores"), m.cpuCores},
            {QStringLiteral("memory_bytes"), double(m.memoryBytes)},
            {QStringLiteral("os"), m.os},
            {QStringLiteral("kernel"), m.kernel},
            {QStringLiteral("database_file_system"), m.fileSystem}};
}

// The keys here are the ones readSteps asks for, and it requires every one of them; a renamed key
// makes new records unreadable.
QJsonObject stepJson(const TStepStats& s)
{
    return {{QStringLiteral("step"), s.step},          {QStringLiteral("count"), s.count},
            {QStringLiteral("total_ms"), s.totalMs},   {QStringLiteral("average_ms"), s.averageMs},
            {QStringLiteral("median_ms"), s.medianMs}, {QStringLiteral("p95_ms"), s.p95Ms},
            {QStringLiteral("p99_ms"), s.p99Ms},       {QStringLiteral("min_ms"), s.minMs},
            {QStringLiteral("max_ms"), s.maxMs},       {QStringLiteral("stddev_ms"), s.stddevMs}};
}

// Reading: each helper names what is wrong in error and returns false.
bool text(const QJsonObject& o, const char* key, QString& out, QString& error, bool required = true)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString()) {
        out = v.toString();
        return true;
    }
    // A missing optional key leaves out as the caller set it. A key that is present with another
    // type, null included, is refused even when optional.
    if (v.isUndefined() && !required)
        return true;
    error = QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key));
    return false;
}

// A figure: a number that is finite and not negative.
bool number(const QJsonObject& o, const char* key, double& out, QString& error)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble()) {
        error = QStringLiteral("\"%1\" is not a number").arg(QLatin1String(key));
        return false;
    }
    out = v.toDouble();
    if (!std::isfinite(out) || out < 0) {
        error = QStringLiteral("\"%1\" is %2, not a figure of 0 or more").arg(QLatin1String(key)).arg(out);
        return false;
    }
    return true;
}

// A count: a whole number from 0 to most.
template <typename T>
bool whole(const QJsonObject& o, const char* key, T& out, QString& error, double most)
{
    // Read as a double first and converted only after the checks, because converting a value that
    // T cannot hold is undefined. 3.0 passes, 2.5 fails the floor test, and anything above most is
    // refused.
    double v = 0;
    if (!number(o, key, v, error))
        return false;
    if (v != std::floor(v) || v > most) {
        error = QStringLiteral("\"%1\" is %2, not a whole number up to %3").arg(QLatin1String(key)).arg(v).arg(most);
        return false;
    }
    out = T(v);
    return true;
}

bool object(const QJsonObject& o, const char* key, QJsonObject& out, QString& error)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isObject()) {
        error = QStringLiteral("\"%1\" is not an object").arg(QLatin1String(key));
        return false;
    }
    out = v.toObject();
    return true;
}

bool utc(const QJsonObject& o, const char* key, QDateTime& out, QString& error)
{
    QString t;
    if (!text(o, key, t, error))
        return false;
    // A time with an offset is accepted and converted below: 18:55:47+01:00 becomes 17:55:47 UTC.
    // A text without a zone is taken as local time.
    out = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!out.isValid()) {
        error = QStringLiteral("\"%1\" is not a date and time").arg(QLatin1String(key));
        return false;
    }
    out = out.toUTC();
    return true;
}

bool readRun(const QJsonObject& o, TRunInfo& run, QString& error)
{
    if (!text(o, "id", run.id, error) || !utc(o, "start_utc", run.start, error) || !utc(o, "end_utc", run.end, error)
        || !text(o, "program_version", run.programVersion, error) || !text(o, "test", run.test, error))
        return false;
    // An empty test is refused here, while an empty id passes; MergeClientsRuns makes its own
    // check of the id.
    if (run.test.isEmpty()) {
        error = QStringLiteral("the run names no test");
        return false;
    }
    // A missing flag, or one that is no boolean, counts as completed; missing parameters become an
    // empty object.
    run.completed = o.value(QLatin1String("completed")).toBool(true);
    run.parameters = o.value(QLatin1String("parameters")).toObject();
    return true;
}

bool readEngine(const QJsonObject& o, TEngineSettings& e, QString& error)
{
    // The texts passed with false may be missing: database, folder and host. The other four must
    // be there, though they may be empty.
    if (!text(o, "slot", e.slot, error) || !text(o, "engine", e.engine, error) || !text(o, "version", e.version, error)
        || !text(o, "connection", e.connection, error) || !text(o, "database", e.database, error, false)
        || !text(o, "folder", e.folder, error, false) || !text(o, "host", e.host, error, false))
        return false;
    const QJsonObject settings = o.value(QLatin1String("settings")).toObject();
    // Values go through a variant, so a setting written as the number 64 is read as the text "64".
    // Pairs are appended to those e already holds, so e should come in fresh.
    for (auto it = settings.begin(); it != settings.end(); ++it)
        e.settings.emplace_back(it.key(), it.value().toVariant().toString());
    return true;
}

// Nothing here can fail: a field that is missing or of another type becomes an empty text or 0, so
// a record with an incomplete machine section can still be read.
void readMachine(const QJsonObject& o, TMachineInfo& m)
{
    m.cpuModel = o.value(QLatin1String("cpu_model")).toString();
    m.cpuCores = o.value(QLatin1String("cpu_cores")).toInt();
    m.memoryBytes = int64_t(o.value(QLatin1String("memory_bytes")).toDouble());
    m.os = o.value(QLatin1String("os")).toString();
    m.kernel = o.value(QLatin1String("kernel")).toString();
    m.fileSystem = o.value(QLatin1String("database_file_system")).toString();
}

bool readSpans(const QJsonArray& a, std::vector<TSpan>& spans, QString& error)
{
    spans.reserve(size_t(a.size()));
    for (int i = 0; i < a.size(); ++i) {
        if (!a[i].isObject()) {
            error = QStringLiteral("span %1 is not an object").arg(i + 1);
            return false;
        }
        const QJsonObject o = a[i].toObject();
        TSpan s;
        QString kind;
        if (!text(o, "step", s.step, error) || !text(o, "kind", kind, error)
            || !whole(o, "index", s.index, error, kMostIndex) || !number(o, "ms", s.ms, error)
            || !whole(o, "records", s.records, error, kMostRecords)) {
            // Puts the place, counted from 1, before the helper's reason, as in: span 3: "ms" is
            // not a number.
            error = QStringLiteral("span %1: %2").arg(i + 1).arg(error);
            return false;
        }
        if (!SpanKindFromName(kind, s.kind)) {
            error = QStringLiteral("span %1: unknown kind \"%2\"").arg(i + 1).arg(kind);
            return false;
        }
        spans.push_back(s);
    }
    return true;
}

bool readSteps(const QJsonArray& a, std::vector<TStepStats>& steps, QString& error)
{
    for (int i = 0; i < a.size(); ++i) {
        // An element that is no object turns into an empty one here and is then refused for its
        // missing "step", so it needs no check of its own.
        const QJsonObject o = a[i].toObject();
        TStepStats s;
        if (!text(o, "step", s.step, error) || !whole(o, "count", s.count, error, kMostIndex)
            || !number(o, "total_ms", s.totalMs, error) || !number(o, "average_ms", s.averageMs, error)
            || !number(o, "median_ms", s.medianMs, error) || !number(o, "p95_ms", s.p95Ms, error)
            || !number(o, "p99_ms", s.p99Ms, error) || !number(o, "min_ms", s.minMs, error)
            || !number(o, "max_ms", s.maxMs, error) || !number(o, "stddev_ms", s.stddevMs, error)) {
            error = QStringLiteral("step %1: %2").arg(i + 1).arg(error);
            return false;
        }
        steps.push_back(s);
    }
    return true;
}

// The steps are the statistics of the spans: a record whose figures were changed after it was made (or
// made up) says so here rather than in a chart.
bool stepsAgree(const TRunRecord& r, QString& error)
{
    // Steps are compared by position, so they must stand in the order RunStatistics gives them,
    // not merely be the same set.
    const std::vector<TStepStats> expected = RunStatistics(r.spans);
    if (expected.size() != r.steps.size()) {
        error = QStringLiteral("it has %1 steps, but its spans make %2").arg(r.steps.size()).arg(expected.size());
        return false;
    }
    // The tolerance is one millionth of the larger value, but never below 1e-6, so rounding in the
    // last digits passes. At 5000 ms a difference of 0.005 is let through; for values under 1 ms
    // the limit stays at 0.000001, which keeps figures near 0 from failing over nothing.
    const auto same = [](double a, double b) {
        return std::abs(a - b) <= 1e-6 * std::max({1.0, std::abs(a), std::abs(b)});
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        const TStepStats& e = expected[i];
        const TStepStats& s = r.steps[i];
        const std::pair<const char*, std::pair<double, double>> figures[] = {{"count", {s.count, e.count}},
                                                                             {"total_ms", {s.totalMs, e.totalMs}},
                                                                             {"average_ms", {s.averageMs, e.averageMs}},
                                                                             {"median_ms", {s.medianMs, e.medianMs}},
                                                                             {"p95_ms", {s.p95Ms, e.p95Ms}},
                                                                             {"p99_ms", {s.p99Ms, e.p99Ms}},
                                                                             {"min_ms", {s.minMs, e.minMs}},
                                                                             {"max_ms", {s.maxMs, e.maxMs}},
                                                                             {"stddev_ms", {s.stddevMs, e.stddevMs}}};
        // Must come before the comparison: with an infinite expected value both the difference and
        // the tolerance in same are infinite, and any finite figure in the record would pass as
        // equal.
        if (!std::isfinite(e.totalMs) || !std::isfinite(e.stddevMs)) {
            error = QStringLiteral("step %1: its spans add up beyond what a figure can hold").arg(i + 1);
            return false;
        }
        if (s.step != e.step) {
            error = QStringLiteral("step %1 is not the step its spans name in that place").arg(i + 1);
            return false;
        }
        // The keys are those used in the file, so the message points to the very field that
        // disagrees.
        for (const auto& [key, values] : figures)
            if (!same(values.first, values.second)) {
                error = QStringLiteral("step %1: \"%2\" is %3, but its spans give %4")
                            .arg(i + 1)
                            .arg(QLatin1String(key))
                            .arg(values.first)
                            .arg(values.second);
                return false;
            }
    }
    return true;
}

} // namespace

QJsonObject RunRecordToJson(const TRunRecord& r)
{
    // Spans keep their order in the array, since the reader works out the steps from them again
    // and compares the two lists place by place.
    QJsonArray spans;
    for (const TSpan& s : r.spans)
        spans.append(QJsonObject{{QStringLiteral("step"), s.step},
                                 {QStringLiteral("kind"), SpanKindName(s.kind)},
                                 {QStringLiteral("index"), s.index},
                                 {QStringLiteral("ms"), s.ms},
                                 {QStringLiteral("records"), double(s.records)}});
    QJsonArray steps;
    for (const TStepStats& s : r.steps)
        steps.append(stepJson(s));
    const QJsonObject run{{QStringLiteral("id"), r.run.id},
                          {QStringLiteral("start_utc"), utcText(r.run.start)},
                          {QStringLiteral("end_utc"), utcText(r.run.end)},
                          {QStringLiteral("program_version"), r.run.programVersion},
                          {QStringLiteral("test"), r.run.test},
                          {QStringLiteral("completed"), r.run.completed},
                          {QStringLiteral("parameters"), r.run.parameters}};
    QJsonObject o{{QStringLiteral("format"), QLatin1String(kRunRecordFormat)},
                  {QStringLiteral("version"), kRunRecordVersion},
                  {QStringLiteral("run"), run},
                  {QStringLiteral("engine"), engineJson(r.engine)},
                  {QStringLiteral("machine"), machineJson(r.machine)},
                  {QStringLiteral("spans"), spans},
                  {QStringLiteral("steps"), steps}};
    // The key is left out altogether for other tests; the reader takes its absence, not a null, to
    // mean that there are no clients figures.
    if (r.clients)
        o.insert(QStringLiteral("clients"), ClientsRecordToJson(*r.clients));
    return o;
}

bool RunRecordFromJson(const QJsonObject& o, TRunRecord& record, QString& error)
{
    if (o.value(QLatin1String("format")).toString() != QLatin1String(kRunRecordFormat)) {
        error = QStringLiteral("not a run record");
        return false;
    }
    // A version that is missing, a text or not a whole number becomes 0 and is refused by the
    // lower bound. The message shows the value as it stood in the record rather than this 0.
    const int version = o.value(QLatin1String("version")).toInt(0);
    if (version < 1 || version > kRunRecordVersion) {
        error = QStringLiteral("a run record of version %1, which this program cannot read")
                    .arg(o.value(QLatin1String("version")).toVariant().toString());
        return false;
    }
    TRunRecord r;
    QJsonObject run, engine, machine;
    // Each section must be found as an object before its reader runs on it, so the order within
    // the chain matters. The machine section must exist too, although its fields may be missing.
    if (!object(o, "run", run, error) || !readRun(run, r.run, error) || !object(o, "engine", engine, error)
        || !readEngine(engine, r.engine, error) || !object(o, "machine", machine, error))
        return false;
    readMachine(machine, r.machine);
    if (!o.value(QLatin1String("spans")).isArray() || !o.value(QLatin1String("steps")).isArray()) {
        error = QStringLiteral("the spans or the steps are not lists");
        return false;
    }
    // Both lists have to be read in full before stepsAgree can compare them, so it stands last in
    // the chain.
    if (!readSpans(o.value(QLatin1String("spans")).toArray(), r.spans, error)
        || !readSteps(o.value(QLatin1String("steps")).toArray(), r.steps, error) || !stepsAgree(r, error))
        return false;
    const QJsonValue clients = o.value(QLatin1String("clients"));
    // Only an absent key means no clients. A null counts as present and is refused as "not an
    // object".
    if (!clients.isUndefined()) {
        TClientsRecord c;
        QString why;
        if (!clients.isObject() || !ClientsRecordFromJson(clients.toObject(), c, why)) {
            // why is still empty when the value was no object, since ClientsRecordFromJson was
            // then not called; that case gets its own text.
            error = QStringLiteral("clients: %1").arg(why.isEmpty() ? QStringLiteral("not an object") : why);
            return false;
        }
        r.clients = std::move(c);
    }
    record = std::move(r);
    return true;
}

bool WriteRunRecord(const QString& fileName, const TRunRecord& record, QString& error)
{
    return WriteWholeFile(fileName, QJsonDocument(RunRecordToJson(record)).toJson(QJsonDocument::Indented), error);
}

namespace {

// The JSON document of a record file, read within kLargestRecordFile.
bool readDocument(const QString& fileName, QJsonDocument& doc, QString& error)
{
    QByteArray bytes;
    if (!ReadBoundedFile(fileName, kLargestRecordFile, bytes, error))
        return false;
    QJsonParseError parse{};
    doc = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError) {
        error = QStringLiteral("not valid JSON (%1 at offset %2)").arg(parse.errorString()).arg(parse.offset);
        return false;
    }
    return true;
}

} // namespace

bool ReadRunRecord(const QString& fileName, TRunRecord& record, QString& error)
{
    QJsonDocument doc;
    if (!readDocument(fileName, doc, error))
        return false;
    // Only a single object is taken here; an array, even of one record, is refused and needs
    // ReadRunRecords.
    if (!doc.isObject()) {
        error = QStringLiteral("not a run record");
        return false;
    }
    return RunRecordFromJson(doc.object(), record, error);
}

bool ReadRunRecords(const QString& fileName, std::vector<TRunRecord>& records, QString& error)
{
    QJsonDocument doc;
    if (!readDocument(fileName, doc, error))
        return false;
    // A single record is wrapped in an array, so both forms of the file go through the same loop.
    QJsonArray items;
    if (doc.isArray())
        items = doc.array();
    else
        items.append(doc.object());
    if (items.isEmpty()) {
        error = QStringLiteral("holds no run record");
        return false;
    }
    // Collects the whole file before touching records: if the third of five records is bad, the
    // two read before it are dropped and the caller's list stays as it was.
    std::vector<TRunRecord> read;
    read.reserve(size_t(items.size()));
    for (int i = 0; i < items.size(); ++i) {
        TRunRecord r;
        QString why;
        if (!items[i].isObject() || !RunRecordFromJson(items[i].toObject(), r, why)) {
            const QString what = why.isEmpty() ? QStringLiteral("not a run record") : why;
            // The place is named only when there are several records: "record 2: not a run
            // record", but plain "not a run record" for one.
            error = items.size() == 1 ? what : QStringLiteral("record %1: %2").arg(i + 1).arg(what);
            return false;
        }
        read.push_back(std::move(r));
    }
    // Adds to what the caller already has, so calls for several files in turn build up one list.
    for (TRunRecord& r : read)
        records.push_back(std::move(r));
    return true;
}
