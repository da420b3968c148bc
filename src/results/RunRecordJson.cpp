#include "results/RunRecordJson.h"

#include "rtl/Files.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

constexpr qint64 kLargestRecord = 64 * 1024 * 1024;

QString utcText(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

QJsonObject engineJson(const TEngineSettings& e)
{
    QJsonObject settings;
    for (const auto& s : e.settings)
        settings.insert(s.first, s.second);
    QJsonObject o{{QStringLiteral("slot"), e.slot},         {QStringLiteral("engine"), e.engine},
                  {QStringLiteral("version"), e.version},   {QStringLiteral("connection"), e.connection},
                  {QStringLiteral("database"), e.database}, {QStringLiteral("folder"), e.folder},
                  {QStringLiteral("settings"), settings}};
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
    if (v.isUndefined() && !required)
        return true;
    error = QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key));
    return false;
}

bool number(const QJsonObject& o, const char* key, double& out, QString& error)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble()) {
        error = QStringLiteral("\"%1\" is not a number").arg(QLatin1String(key));
        return false;
    }
    out = v.toDouble();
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
    if (run.test.isEmpty()) {
        error = QStringLiteral("the run names no test");
        return false;
    }
    run.completed = o.value(QLatin1String("completed")).toBool(true);
    run.parameters = o.value(QLatin1String("parameters")).toObject();
    return true;
}

bool readEngine(const QJsonObject& o, TEngineSettings& e, QString& error)
{
    if (!text(o, "slot", e.slot, error) || !text(o, "engine", e.engine, error) || !text(o, "version", e.version, error)
        || !text(o, "connection", e.connection, error) || !text(o, "database", e.database, error, false)
        || !text(o, "folder", e.folder, error, false) || !text(o, "host", e.host, error, false))
        return false;
    const QJsonObject settings = o.value(QLatin1String("settings")).toObject();
    for (auto it = settings.begin(); it != settings.end(); ++it)
        e.settings.emplace_back(it.key(), it.value().toVariant().toString());
    return true;
}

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
        double index = 0, records = 0;
        if (!text(o, "step", s.step, error) || !text(o, "kind", kind, error) || !number(o, "index", index, error)
            || !number(o, "ms", s.ms, error) || !number(o, "records", records, error)) {
            error = QStringLiteral("span %1: %2").arg(i + 1).arg(error);
            return false;
        }
        if (!SpanKindFromName(kind, s.kind)) {
            error = QStringLiteral("span %1: unknown kind \"%2\"").arg(i + 1).arg(kind);
            return false;
        }
        s.index = int(index);
        s.records = int64_t(records);
        spans.push_back(s);
    }
    return true;
}

bool readSteps(const QJsonArray& a, std::vector<TStepStats>& steps, QString& error)
{
    for (int i = 0; i < a.size(); ++i) {
        const QJsonObject o = a[i].toObject();
        TStepStats s;
        double count = 0;
        if (!text(o, "step", s.step, error) || !number(o, "count", count, error)
            || !number(o, "total_ms", s.totalMs, error) || !number(o, "average_ms", s.averageMs, error)
            || !number(o, "median_ms", s.medianMs, error) || !number(o, "p95_ms", s.p95Ms, error)
            || !number(o, "p99_ms", s.p99Ms, error) || !number(o, "min_ms", s.minMs, error)
            || !number(o, "max_ms", s.maxMs, error) || !number(o, "stddev_ms", s.stddevMs, error)) {
            error = QStringLiteral("step %1: %2").arg(i + 1).arg(error);
            return false;
        }
        s.count = int(count);
        steps.push_back(s);
    }
    return true;
}

} // namespace

QJsonObject RunRecordToJson(const TRunRecord& r)
{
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
    return {{QStringLiteral("format"), QLatin1String(kRunRecordFormat)},
            {QStringLiteral("version"), kRunRecordVersion},
            {QStringLiteral("run"), run},
            {QStringLiteral("engine"), engineJson(r.engine)},
            {QStringLiteral("machine"), machineJson(r.machine)},
            {QStringLiteral("spans"), spans},
            {QStringLiteral("steps"), steps}};
}

bool RunRecordFromJson(const QJsonObject& o, TRunRecord& record, QString& error)
{
    if (o.value(QLatin1String("format")).toString() != QLatin1String(kRunRecordFormat)) {
        error = QStringLiteral("not a run record");
        return false;
    }
    const int version = o.value(QLatin1String("version")).toInt(0);
    if (version < 1 || version > kRunRecordVersion) {
        error = QStringLiteral("a run record of version %1, which this program cannot read")
                    .arg(o.value(QLatin1String("version")).toVariant().toString());
        return false;
    }
    TRunRecord r;
    QJsonObject run, engine, machine;
    if (!object(o, "run", run, error) || !readRun(run, r.run, error) || !object(o, "engine", engine, error)
        || !readEngine(engine, r.engine, error) || !object(o, "machine", machine, error))
        return false;
    readMachine(machine, r.machine);
    if (!o.value(QLatin1String("spans")).isArray() || !o.value(QLatin1String("steps")).isArray()) {
        error = QStringLiteral("the spans or the steps are not lists");
        return false;
    }
    if (!readSpans(o.value(QLatin1String("spans")).toArray(), r.spans, error)
        || !readSteps(o.value(QLatin1String("steps")).toArray(), r.steps, error))
        return false;
    record = std::move(r);
    return true;
}

bool WriteRunRecord(const QString& fileName, const TRunRecord& record, QString& error)
{
    return WriteWholeFile(fileName, QJsonDocument(RunRecordToJson(record)).toJson(QJsonDocument::Indented), error);
}

bool ReadRunRecord(const QString& fileName, TRunRecord& record, QString& error)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
        return false;
    }
    // A record of the longest run is a few megabytes; anything far larger is something else.
    if (f.size() > kLargestRecord) {
        error = QStringLiteral("too large for a run record");
        return false;
    }
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError) {
        error = QStringLiteral("not valid JSON (%1 at offset %2)").arg(parse.errorString()).arg(parse.offset);
        return false;
    }
    if (!doc.isObject()) {
        error = QStringLiteral("not a run record");
        return false;
    }
    return RunRecordFromJson(doc.object(), record, error);
}
