#include "db/postgres/PostgresDriver.h"

#include "db/DatabaseError.h"
#include "db/DateTimeText.h"
#include "db/Values.h"
#include "db/postgres/PgSecrets.h"
#include "db/postgres/PgText.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <libpq-fe.h>

namespace db {

namespace {

// Type oids of the built-in types the driver reads as something other than text.
enum : Oid {
    kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
    kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700
};

enum class Kind : char { Text, Int, Float, Bool, DateTime, Bytes };

Kind kindOf(Oid type)
{
    switch (type) {
    case kInt2: case kInt4: case kInt8: case kOid: return Kind::Int;
    case kFloat4: case kFloat8: case kNumeric: return Kind::Float;
    case kBool: return Kind::Bool;
    case kDate: case kTimestamp: case kTimestampTz: return Kind::DateTime;
    case kBytea: return Kind::Bytes;
    default: return Kind::Text;
    }
}

FieldType fieldTypeOf(Kind k)
{
    switch (k) {
    case Kind::Int: case Kind::Bool: return FieldType::Integer;
    case Kind::Float: return FieldType::Float;
    case Kind::DateTime: return FieldType::DateTime;
    case Kind::Bytes: return FieldType::Blob;
    case Kind::Text: break;
    }
    return FieldType::Text;
}

void ignoreNotice(void*, const char*) {}

} // namespace

// ---- statement ----

class PostgresStatement final : public Statement {
public:
    PostgresStatement(PostgresConnection& conn, QByteArray text, int params)
        : conn_(conn), text_(std::move(text)), values_(size_t(params)), isNull_(size_t(params), true),
          formats_(size_t(params), 0), pointers_(size_t(params)), lengths_(size_t(params))
    {
    }

    ~PostgresStatement() override
    {
        reset();
        if (!name_.isEmpty() && !conn_.broken()) {
            conn_.finishReader();
            PQclear(PQexec(conn_.handle(), ("DEALLOCATE " + name_).constData()));
        }
    }

    int paramCount() const override { return int(values_.size()); }

    void bind(int param, const QVariant& v) override
    {
        if (param < 0 || param >= paramCount())
            return;
        const size_t p = size_t(param);
        formats_[p] = 0;
        isNull_[p] = db::isNullValue(v);
        if (isNull_[p]) {
            values_[p].clear();
            return;
        }
        switch (db::valueType(v)) {
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::Bool:
        case QMetaType::Short: case QMetaType::UShort:
            values_[p].setNum(v.toLongLong());
            break;
        case QMetaType::ULongLong: values_[p].setNum(v.toULongLong()); break;
        case QMetaType::Double: case QMetaType::Float: values_[p].setNum(v.toDouble(), 'g', 17); break;
        case QMetaType::QDateTime: {
            const std::string_view t = dateTexts_.of(*static_cast<const QDateTime*>(v.constData()));
            values_[p].resize(qsizetype(t.size())); // the parameter's bytes are reused from one row to the next
            std::memcpy(values_[p].data(), t.data(), t.size());
            break;
        }
        case QMetaType::QString: {
            const QString& text = *static_cast<const QString*>(v.constData());
            values_[p].resize(text.size());
            if (!narrowAscii(text, values_[p].data()))
                values_[p] = text.toUtf8();
            break;
        }
        case QMetaType::QDate: values_[p] = v.toDate().toString(Qt::ISODate).toLatin1(); break;
        case QMetaType::QByteArray: // raw bytes go in binary form
            values_[p] = v.toByteArray();
            formats_[p] = 1;
            break;
        default: values_[p] = v.toString().toUtf8();
        }
    }

    void execute() override
    {
        reset();
        affected_ = 0;
        conn_.finishReader();
        PGconn* c = conn_.handle();
        for (size_t i = 0; i < values_.size(); ++i) {
            pointers_[i] = isNull_[i] ? nullptr : values_[i].constData();
            lengths_[i] = int(values_[i].size());
        }
        const int n = paramCount();
        int sent;
        if (executions_ == 0 && n == 0 && !text_.contains(';')) {
            // One statement without parameters (a line of a script): the simple exchange, one message
            // each way. A text that may hold several statements goes the other way, which runs only one.
            sent = PQsendQuery(c, text_.constData());
        } else if (executions_ == 0) { // parse, bind and execute in one round trip
            sent = PQsendQueryParams(c, text_.constData(), n, nullptr, pointers_.data(), lengths_.data(),
                                     formats_.data(), 0);
        } else {
            if (name_.isEmpty()) { // it runs again: worth a prepared statement on the server
                const QByteArray name = conn_.newStatementName();
                PGresult* res = PQprepare(c, name.constData(), text_.constData(), n, nullptr);
                if (PQresultStatus(res) != PGRES_COMMAND_OK)
                    conn_.raise(res);
                PQclear(res);
                name_ = name;
            }
            sent = PQsendQueryPrepared(c, name_.constData(), n, pointers_.data(), lengths_.data(),
                                       formats_.data(), 0);
        }
        ++executions_;
        if (!sent)
            conn_.raise(nullptr);
        PQsetSingleRowMode(c);
        onWire_ = true;
        conn_.setReader(this);
        PGresult* res = next();
        switch (PQresultStatus(res)) {
        case PGRES_SINGLE_TUPLE:
            takeColumns(res);
            pending_ = res;
            break;
        case PGRES_TUPLES_OK:
            takeColumns(res);
            finish(res);
            break;
        case PGRES_COMMAND_OK: case PGRES_EMPTY_QUERY: finish(res); break;
        default: fail(res);
        }
    }

    const std::vector<Column>& columns() const override { return columns_; }

    bool fetch(RowSink& sink) override
    {
        if (!pending_)
            return false;
        putRow(pending_, sink);
        PQclear(pending_);
        pending_ = nullptr;
        PGresult* res = next();
        switch (PQresultStatus(res)) {
        case PGRES_SINGLE_TUPLE: pending_ = res; break;
        case PGRES_TUPLES_OK: finish(res); break;
        default: fail(res);
        }
        return true;
    }

    int64_t rowsAffected() const override { return affected_; }

    // The result names a column's table and column by numbers; their names are in the catalogue.
    void describeBases() override
    {
        if (basesDescribed_)
            return;
        basesDescribed_ = true;
        if (std::all_of(bases_.begin(), bases_.end(), [](const Base& b) { return b.table == 0; }))
            return;
        basesDescribed_ = false;
        QByteArray tables = "{", numbers = "{";
        for (const Base& b : bases_) {
            if (tables.size() > 1) {
                tables += ',';
                numbers += ',';
            }
            tables += QByteArray::number(b.table);
            numbers += QByteArray::number(b.column);
        }
        tables += '}';
        numbers += '}';
        conn_.finishReader();
        const char* values[2] = {tables.constData(), numbers.constData()};
        PGresult* res = PQexecParams(
            conn_.handle(),
            "SELECT u.i, c.relname, a.attname FROM unnest($1::oid[], $2::int2[]) WITH ORDINALITY AS u(t, n, i) "
            "JOIN pg_class c ON c.oid = u.t JOIN pg_attribute a ON a.attrelid = u.t AND a.attnum = u.n "
            "WHERE u.n > 0",
            2, nullptr, values, nullptr, nullptr, 0);
        if (PQresultStatus(res) != PGRES_TUPLES_OK)
            conn_.raise(res);
        for (int r = 0; r < PQntuples(res); ++r) {
            const size_t i = size_t(std::atoll(PQgetvalue(res, r, 0)) - 1);
            if (i < columns_.size()) {
                columns_[i].baseTable = QString::fromUtf8(PQgetvalue(res, r, 1));
                columns_[i].baseColumn = QString::fromUtf8(PQgetvalue(res, r, 2));
            }
        }
        PQclear(res);
        basesDescribed_ = true;
    }

    void reset() override
    {
        PQclear(pending_);
        pending_ = nullptr;
        while (PGresult* res = next())
            PQclear(res);
    }

    // Reads what is left of the current result off the connection, so that another command can run.
    void takeRestOffTheWire()
    {
        while (PGresult* res = readWire())
            buffered_.push_back(res);
    }

private:
    PGresult* next()
    {
        if (buffered_.empty())
            return readWire();
        PGresult* res = buffered_.front();
        buffered_.pop_front();
        return res;
    }

    PGresult* readWire()
    {
        if (!onWire_)
            return nullptr;
        PGresult* res = PQgetResult(conn_.handle());
        if (res && (PQresultStatus(res) == PGRES_COPY_IN || PQresultStatus(res) == PGRES_COPY_OUT)) {
            endCopy();
            PQclear(res);
            res = PQmakeEmptyPGresult(conn_.handle(), PGRES_FATAL_ERROR);
            copyRefused_ = true;
        }
        if (!res)
            endOfWire();
        return res;
    }

    void endOfWire()
    {
        onWire_ = false;
        if (conn_.reader() == this)
            conn_.setReader(nullptr);
    }

    // COPY to or from the client has no place in a dataset: end it so that the connection stays usable.
    void endCopy()
    {
        PGconn* c = conn_.handle();
        PQputCopyEnd(c, "COPY from the client is not supported");
        char* buf = nullptr;
        while (PQgetCopyData(c, &buf, 0) > 0)
            PQfreemem(buf);
    }

    void takeColumns(const PGresult* res)
    {
        if (!columns_.empty())
            return;
        const int n = PQnfields(res);
        for (int i = 0; i < n; ++i) {
            const Kind k = kindOf(PQftype(res, i));
            kinds_.push_back(k);
            dateTimes_.emplace_back();
            Column col;
            col.name = QString::fromUtf8(PQfname(res, i));
            col.type = fieldTypeOf(k);
            columns_.push_back(std::move(col));
            bases_.push_back({PQftable(res, i), PQftablecol(res, i)});
        }
    }

    // The last result of an execution: the rows affected, then the end of the exchange.
    void finish(PGresult* res)
    {
        const char* status = PQcmdStatus(res);
        if (std::strncmp(status, "SELECT", 6) != 0 && std::strncmp(status, "FETCH", 5) != 0)
            affected_ = std::atoll(PQcmdTuples(res));
        PQclear(res);
        reset();
    }

    [[noreturn]] void fail(PGresult* res)
    {
        QString message = copyRefused_ ? QStringLiteral("COPY to or from the client is not supported here.")
                                       : conn_.errorText(res);
        copyRefused_ = false;
        PQclear(res);
        reset();
        throw EDatabaseError(message);
    }

    void putRow(const PGresult* res, RowSink& sink)
    {
        sink.beginRow();
        const int n = int(kinds_.size());
        for (int i = 0; i < n; ++i) {
            // Only an empty value can be a null: most values need no null test.
            const size_t len = size_t(PQgetlength(res, 0, i));
            if (len == 0 && PQgetisnull(res, 0, i)) {
                sink.putNull();
                continue;
            }
            const char* s = PQgetvalue(res, 0, i);
            switch (kinds_[size_t(i)]) {
            case Kind::Int: {
                int64_t v;
                if (parsePgInt(s, len, v))
                    sink.putInt(v);
                else
                    sink.putText(s, len);
                break;
            }
            case Kind::Float: {
                double v;
                const auto r = std::from_chars(s, s + len, v);
                if (r.ec == std::errc() && r.ptr == s + len)
                    sink.putFloat(v);
                else
                    sink.putText(s, len);
                break;
            }
            case Kind::Bool: sink.putInt(s[0] == 't' ? 1 : 0); break;
            case Kind::DateTime: {
                int64_t jd;
                int ms;
                if (dateTimes_[size_t(i)].read(s, len, jd, ms))
                    sink.putDateTime(jd, ms);
                else
                    sink.putText(s, len);
                break;
            }
            case Kind::Bytes: {
                QByteArray& b = bytes_;
                if (decodePgHex(s, len, b))
                    sink.putBlob(b.constData(), size_t(b.size()));
                else
                    sink.putBlob(s, len);
                break;
            }
            case Kind::Text: sink.putText(s, len); break;
            }
        }
        sink.endRow();
    }

    PostgresConnection& conn_;
    QByteArray text_;
    QByteArray name_; // the prepared statement on the server, once there is one
    int executions_ = 0;
    std::vector<QByteArray> values_;
    std::vector<bool> isNull_;
    std::vector<int> formats_;
    std::vector<const char*> pointers_;
    std::vector<int> lengths_;
    std::vector<Column> columns_;
    struct Base {
        Oid table;  // 0 for a column that is not a table's
        int column; // the table's column number
    };
    std::vector<Base> bases_; // by column
    bool basesDescribed_ = false;
    std::vector<Kind> kinds_;
    std::vector<PgDateTimeReader> dateTimes_; // by column
    QByteArray bytes_;
    DateTimeText dateTexts_;
    PGresult* pending_ = nullptr; // the row fetch hands over next
    std::deque<PGresult*> buffered_;
    bool onWire_ = false; // results of this statement still to be read from the connection
    bool copyRefused_ = false;
    int64_t affected_ = 0;
};

// ---- connection ----

PostgresConnection::PostgresConnection(const PgConnectionParams& params)
{
    std::vector<const char*> keys, values;
    for (const auto& [key, value] : params) {
        keys.push_back(key.constData());
        values.push_back(value.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    conn_ = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!conn_)
        throw EDatabaseError(QStringLiteral("Out of memory while connecting to the PostgreSQL server."));
    if (PQstatus(conn_) != CONNECTION_OK) {
        const QString message = capMessage(maskSecrets(QString::fromUtf8(PQerrorMessage(conn_)).trimmed()));
        PQfinish(conn_);
        conn_ = nullptr;
        throw EDatabaseError(message);
    }
    PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
    // Date-times are read in the ISO form; the server says at connect time what it uses.
    const char* style = PQparameterStatus(conn_, "DateStyle");
    if (!style || std::strncmp(style, "ISO", 3) != 0) {
        try {
            exec("SET DateStyle = ISO");
        } catch (...) {
            PQfinish(conn_);
            throw;
        }
    }
}

PostgresConnection::~PostgresConnection() { PQfinish(conn_); }

bool PostgresConnection::broken() const { return PQstatus(conn_) != CONNECTION_OK; }

QString PostgresConnection::errorText(const pg_result* res) const
{
    QString message;
    if (const char* primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr) {
        message = QString::fromUtf8(primary);
        if (const char* detail = PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL))
            message += u'\n' + QString::fromUtf8(detail);
    } else {
        message = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
        if (message.isEmpty())
            message = QStringLiteral("The connection to the PostgreSQL server was lost.");
    }
    return capMessage(maskSecrets(message));
}

void PostgresConnection::raise(pg_result* res) const
{
    const QString message = errorText(res);
    PQclear(res);
    throw EDatabaseError(message);
}

void PostgresConnection::finishReader()
{
    if (reader_)
        reader_->takeRestOffTheWire();
    reader_ = nullptr;
}

QByteArray PostgresConnection::newStatementName() { return "tw_" + QByteArray::number(++statementCount_); }

void PostgresConnection::exec(const char* sql)
{
    finishReader();
    PGresult* res = PQexec(conn_, sql);
    const ExecStatusType s = PQresultStatus(res);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
        raise(res);
    PQclear(res);
}

std::unique_ptr<Statement> PostgresConnection::prepare(const ParsedSql& sql)
{
    const QByteArray text = sql.rewrite([](int, int p) { return QStringLiteral("$%1").arg(p + 1); }).toUtf8();
    return std::make_unique<PostgresStatement>(*this, text, int(sql.names.size()));
}

bool PostgresConnection::inTransaction() const
{
    if (reader_)
        const_cast<PostgresConnection*>(this)->finishReader();
    const PGTransactionStatusType s = PQtransactionStatus(conn_);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR;
}

void PostgresConnection::begin()
{
    if (inTransaction())
        throw EDatabaseError(QStringLiteral("There is already a transaction in progress."));
    exec("BEGIN");
}

void PostgresConnection::commit()
{
    finishReader();
    switch (PQtransactionStatus(conn_)) {
    case PQTRANS_INTRANS: exec("COMMIT"); break;
    case PQTRANS_INERROR:
        // The server would answer COMMIT with a silent roll-back; say what happened instead.
        exec("ROLLBACK");
        throw EDatabaseError(QStringLiteral("The transaction was rolled back because a statement in it failed."));
    default: throw EDatabaseError(QStringLiteral("There is no transaction in progress."));
    }
}

void PostgresConnection::rollback()
{
    if (!inTransaction())
        throw EDatabaseError(QStringLiteral("There is no transaction in progress."));
    exec("ROLLBACK");
}

QStringList PostgresConnection::texts(const char* sql, int count, const char* const* values)
{
    finishReader();
    PGresult* res = PQexecParams(conn_, sql, count, nullptr, values, nullptr, nullptr, 0);
    if (PQresultStatus(res) != PGRES_TUPLES_OK)
        raise(res);
    QStringList out;
    for (int i = 0; i < PQntuples(res); ++i)
        out << QString::fromUtf8(PQgetvalue(res, i, 0));
    PQclear(res);
    return out;
}

QStringList PostgresConnection::primaryKey(const QString& table)
{
    const QByteArray name = table.toUtf8();
    const char* values[1] = {name.constData()};
    return texts("SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = "
                 "ANY(i.indkey) WHERE i.indrelid = to_regclass($1) AND i.indisprimary "
                 "ORDER BY array_position(i.indkey::int2[], a.attnum)",
                 1, values);
}

QString PostgresConnection::keyGenerator(const QString& table, const QString& column)
{
    // A serial column, or an identity "by default", draws from a sequence that anyone allowed to use it
    // may draw from too; an identity "always" refuses written values.
    const QByteArray t = table.toUtf8(), c = column.toUtf8();
    const char* values[2] = {t.constData(), c.constData()};
    const QStringList found = texts(
        "SELECT q.s FROM pg_attribute a, LATERAL (SELECT pg_get_serial_sequence(a.attrelid::regclass::text, "
        "a.attname) AS s) q WHERE a.attrelid = to_regclass($1) AND a.attname = $2 AND a.attidentity <> 'a' "
        "AND q.s IS NOT NULL AND has_sequence_privilege(q.s, 'USAGE')",
        2, values);
    return found.value(0);
}

std::vector<int64_t> PostgresConnection::takeKeys(const QString& generator, int count)
{
    const QByteArray g = generator.toUtf8(), n = QByteArray::number(count);
    const char* values[2] = {g.constData(), n.constData()};
    const QStringList drawn = texts("SELECT nextval($1::regclass) FROM generate_series(1, $2::int)", 2, values);
    std::vector<int64_t> keys;
    keys.reserve(size_t(drawn.size()));
    for (const QString& k : drawn)
        keys.push_back(k.toLongLong());
    return keys;
}

QString PostgresConnection::engineDescription()
{
    return QStringLiteral("PostgreSQL %1").arg(QString::fromUtf8(PQparameterStatus(conn_, "server_version")));
}

} // namespace db
