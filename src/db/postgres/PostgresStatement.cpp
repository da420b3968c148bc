/*
 * Runs one SQL text on a connection and hands its rows to a sink. Binding turns each value into
 * bytes that stay in the statement, execute sends them in one of three ways, and fetch gives out
 * the row already held and then reads the next. Results come from the link or, once another
 * command needed it, from a buffer in the same order. The connection knows the single statement
 * that is reading, and that statement must read its result to the end before the link is free.
 * Column kinds learnt from the first result decide how each later value is decoded.
 */
#include "db/postgres/PostgresStatement.h"

#include "db/DatabaseError.h"
#include "db/Values.h"
#include "db/postgres/PgText.h"
#include "db/postgres/PostgresDriver.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <libpq-fe.h>

namespace db {

namespace {

// Type oids of the built-in types the driver reads as something other than text.
enum : Oid {
    kBool = 16,
    kBytea = 17,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kDate = 1082,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kNumeric = 1700
};

// The parameter's bytes are reused from one row to the next, resized only when the length changes.
void setBytes(QByteArray& value, const char* bytes, size_t n)
{
    if (value.size() != qsizetype(n))
        value.resize(qsizetype(n));
    std::memcpy(value.data(), bytes, n);
}

} // namespace

// The arrays get their full size here and are not resized later, so the pointers into values_ stay
// good. A parameter that was not bound goes to the server as null, since pointers_ starts with
// null pointers.
PostgresStatement::PostgresStatement(PostgresConnection& conn, QByteArray text, int params)
    : conn_(&conn), text_(std::move(text)), values_(size_t(params)), heldTexts_(size_t(params)),
      pointers_(size_t(params)), lengths_(size_t(params)), formats_(size_t(params), 0)
{
    conn.statements_.add(this);
}

// The statement's own leftover result is read first, then that of another reading statement,
// because DEALLOCATE needs the link and PQexec would discard waiting rows. On a broken link the
// server's side is gone with the session.
PostgresStatement::~PostgresStatement()
{
    if (!conn_)
        return;
    reset();
    if (!name_.isEmpty() && !conn_->broken()) {
        conn_->finishReader();
        PQclear(PQexec(conn_->handle(), ("DEALLOCATE " + name_).constData()));
    }
    if (conn_->reader() == this)
        conn_->setReader(nullptr);
    conn_->statements_.remove(this);
}

// The tag of a kept result is parsed only when someone asks for the count; finish has already
// stored it for results that brought rows.
int64_t PostgresStatement::rowsAffected() const { return done_ ? pgWrittenRows(PQcmdStatus(done_.get())) : affected_; }

void PostgresStatement::orphan()
{
    // The session ends with the connection, and its prepared statements with it.
    pending_.reset();
    done_.reset();
    buffered_.clear();
    bufferedHead_ = 0;
    onWire_ = false;
    // From now on the destructor returns at once, without touching the connection.
    conn_ = nullptr;
}

void PostgresStatement::bind(int param, const Value& v)
{
    conn();
    if (param < 0 || param >= paramCount())
        return;
    const size_t p = size_t(param);
    if (v.kind() == ValueKind::Text) {
        // The bytes of this very text are there already: the parameter was bound to it last, as text.
        const QString& text = v.text();
        const QString& held = heldTexts_[p];
        // Same address and length mean same text, because held shares the characters and so keeps
        // them from being changed in place or freed. The null test keeps a parameter last bound as
        // another kind from being taken as unchanged.
        if (held.constData() == text.constData() && held.size() == text.size() && !held.isNull())
            return;
    }
    bindValue(p, v);
}

void PostgresStatement::bindValue(size_t p, const Value& v)
{
    QString& held = heldTexts_[p];
    // Forgetting the text makes a later bind of that same text write its bytes again, since
    // values_ now holds something else.
    if (v.kind() != ValueKind::Text && !held.isNull())
        held = QString();
    QByteArray& value = values_[p];
    int format = 0;
    bool null = false;
    switch (v.kind()) {
    case ValueKind::Null:
        null = true;
        break;
    case ValueKind::Int: {
        // The longest value, -9223372036854775808, takes 20 characters.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, v.integer()).ptr;
        setBytes(value, digits, size_t(end - digits));
        break;
    }
    case ValueKind::Float:
        // Seventeen significant digits are enough for a double to come back unchanged.
        value.setNum(v.number(), 'g', 17);
        break;
    case ValueKind::DateTime: {
        const QDateTime& dt = v.dateTime();
        if (!dt.isValid()) {
            null = true;
            break;
        }
        const std::string_view t = dateTexts_.of(dt);
        setBytes(value, t.data(), t.size());
        break;
    }
    case ValueKind::Text: {
        const QString& text = v.text();
        // Keeps a reference to the characters, which the address comparison in bind relies on.
        held = text;
        value.resize(text.size());
        // Other text than plain ASCII may need more bytes than characters, so it is converted
        // anew.
        if (!narrowAscii(text, value.data()))
            value = text.toUtf8();
        break;
    }
    case ValueKind::Date: {
        const QDate d = v.variant().toDate();
        null = !d.isValid();
        if (!null)
            value = d.toString(Qt::ISODate).toLatin1();
        break;
    }
    case ValueKind::Bytes: // raw bytes go in binary form
        value = v.bytes();
        format = 1;
        break;
    case ValueKind::Time:
    case ValueKind::Other:
        value = v.variant().toString().toUtf8();
        break;
    }
    if (null)
        value.clear();
    // binaryParams_ counts the parameters now in binary form. Binding bytes and then an integer to
    // the same place takes it from 0 to 1 and back to 0.
    if (format != formats_[p]) {
        binaryParams_ += format ? 1 : -1;
        formats_[p] = format;
    }
    // The pointer is taken last, as every change to value above may have moved its bytes.
    pointers_[p] = null ? nullptr : value.constData();
    lengths_[p] = int(value.size());
}

void PostgresStatement::execute()
{
    PostgresConnection& c = conn();
    // What is left of this statement's last run is dropped before finishReader, which would
    // otherwise put those rows in the buffer and mix them with the new ones.
    reset();
    affected_ = 0;
    done_.reset();
    c.finishReader();
    PGconn* pc = c.handle();
    const int n = paramCount();
    // With text parameters only, libpq reads each value up to its null end and needs neither
    // array.
    const int* lengths = binaryParams_ ? lengths_.data() : nullptr;
    const int* formats = binaryParams_ ? formats_.data() : nullptr;
    int sent;
    if (executions_ == 0 && n == 0 && !std::memchr(text_.constData(), ';', size_t(text_.size()))) {
        // One statement without parameters (a line of a script): the simple exchange, one message
        // each way. A text that may hold several statements goes the other way, which runs only one.
        sent = PQsendQuery(pc, text_.constData());
    } else if (executions_ == 0) { // parse, bind and execute in one round trip
        // No parameter types are given, so the server infers them from the statement.
        sent = PQsendQueryParams(pc, text_.constData(), n, nullptr, pointers_.data(), lengths, formats, 0);
    } else {
        if (name_.isEmpty()) { // it runs again: worth a prepared statement on the server
            const QByteArray name = c.newStatementName();
            const pg::ResultHandle res(PQprepare(pc, name.constData(), text_.constData(), n, nullptr));
            if (PQresultStatus(res.get()) != PGRES_COMMAND_OK)
                c.raise(res.get());
            // The name is kept only after the server accepted the statement; after a failure the
            // next run prepares again under a new name.
            name_ = name;
        }
        sent = PQsendQueryPrepared(pc, name_.constData(), n, pointers_.data(), lengths, formats, 0);
    }
    // Noted before the count goes up, as noRows_ is learnt from the first run alone.
    const bool firstRun = executions_ == 0;
    ++executions_;
    if (!sent)
        c.raise(nullptr);
    // A statement whose first run brought no result columns (an INSERT, UPDATE or DELETE without
    // RETURNING) has no rows to hand over one at a time: its result comes whole, without the cost of
    // single-row mode. Should it bring rows after all, they are read from the whole result.
    if (!noRows_)
        PQsetSingleRowMode(pc);
    onWire_ = true;
    c.setReader(this);
    pg::ResultHandle res = readWire(); // nothing is held back: the reset took it all
    const ExecStatusType status = PQresultStatus(res.get());
    if (firstRun)
        noRows_ = status == PGRES_COMMAND_OK;
    switch (status) {
    // The first row is held back here, and fetch hands it out before it reads on.
    case PGRES_SINGLE_TUPLE:
        takeColumns(res.get());
        pending_ = std::move(res);
        break;
    // Either a whole result, or the empty one that ends single-row mode when the query found no
    // rows.
    case PGRES_TUPLES_OK:
        takeColumns(res.get());
        if (PQntuples(res.get()) > 0) {
            pending_ = std::move(res);
            pendingRow_ = 0;
        } else {
            finish(std::move(res));
        }
        break;
    case PGRES_COMMAND_OK:
    case PGRES_EMPTY_QUERY:
        finish(std::move(res));
        break;
    default:
        fail(std::move(res));
    }
}

bool PostgresStatement::fetch(RowSink& sink)
{
    if (!pending_)
        return false;
    putRow(pending_.get(), pendingRow_, sink);
    if (PQresultStatus(pending_.get()) == PGRES_TUPLES_OK) { // a whole result, read a row at a time
        // With three rows pendingRow_ goes 0, 1, 2; the third call finishes the result and still
        // returns true, and the fourth returns false.
        if (++pendingRow_ < PQntuples(pending_.get()))
            return true;
        pendingRow_ = 0;
        // The result moves into finish's parameter first, so the reset inside finish does not free
        // it while its tag is read.
        finish(std::move(pending_));
        return true;
    }
    // The next row is read ahead, so an error on it is raised by this call, after the current row
    // has gone to the sink.
    pending_.reset();
    pg::ResultHandle res = next();
    switch (PQresultStatus(res.get())) {
    case PGRES_SINGLE_TUPLE:
        pending_ = std::move(res);
        break;
    case PGRES_TUPLES_OK:
        finish(std::move(res));
        break;
    default:
        fail(std::move(res));
    }
    return true;
}

void PostgresStatement::describeBases()
{
    if (basesDescribed_)
        return;
    PostgresConnection& c = conn();
    // Set at once so that a result without table columns is remembered as done. It is taken back
    // below because the query may raise, and then the next call has to try again.
    basesDescribed_ = true;
    if (std::all_of(bases_.begin(), bases_.end(), [](const Base& b) { return b.table == 0; }))
        return;
    basesDescribed_ = false;
    // Two parallel arrays go out as text: two columns of table 16384 and an expression give
    // "{16384,16384,0}" and "{1,2,0}". The condition on u.n drops the expression.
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
    c.finishReader();
    const char* values[2] = {tables.constData(), numbers.constData()};
    const pg::ResultHandle res(PQexecParams(
        c.handle(),
        "SELECT u.i, c.relname, a.attname FROM unnest($1::oid[], $2::int2[]) WITH ORDINALITY AS u(t, n, i) "
        "JOIN pg_class c ON c.oid = u.t JOIN pg_attribute a ON a.attrelid = u.t AND a.attnum = u.n "
        "WHERE u.n > 0",
        2, nullptr, values, nullptr, nullptr, 0));
    if (PQresultStatus(res.get()) != PGRES_TUPLES_OK)
        c.raise(res.get());
    for (int r = 0; r < PQntuples(res.get()); ++r) {
        // The ordinal counts from 1, the columns from 0.
        const size_t i = size_t(std::atoll(PQgetvalue(res.get(), r, 0)) - 1);
        if (i < columns_.size()) {
            columns_[i].baseTable = QString::fromUtf8(PQgetvalue(res.get(), r, 1));
            columns_[i].baseColumn = QString::fromUtf8(PQgetvalue(res.get(), r, 2));
        }
    }
    basesDescribed_ = true;
}

// Only a statement without parameters and without a server-side name can be used again for another
// text. Its rows are read to the end first, so that nothing of the old run is left.
bool PostgresStatement::recycle()
{
    if (!conn_ || !name_.isEmpty() || !values_.empty())
        return false;
    reset();
    done_.reset();
    return !onWire_ && buffered_.empty();
}

bool PostgresStatement::retext(const ParsedSql& sql)
{
    if (!conn_ || !name_.isEmpty() || !values_.empty() || !sql.names.isEmpty() || onWire_ || pending_
        || !buffered_.empty())
        return false;
    PgServerText(sql, text_);
    // Everything the runs of the old text learnt goes with it.
    executions_ = 0;
    // takeColumns does nothing while columns are known, so old ones left here would decode the new
    // text's rows with the wrong kinds.
    columns_.clear();
    bases_.clear();
    basesDescribed_ = false;
    kinds_.clear();
    dateTimes_.clear();
    pendingRow_ = 0;
    // Left set, it would make a new SELECT come whole instead of row by row.
    noRows_ = false;
    copyRefused_ = false;
    affected_ = 0;
    done_.reset();
    return true;
}

void PostgresStatement::reset()
{
    pending_.reset();
    pendingRow_ = 0;
    if (onWire_ || bufferedHead_ != buffered_.size())
        drain();
}

void PostgresStatement::drain()
{
    // libpq takes no new command until PQgetResult has returned null, so even unwanted results are
    // read to that point.
    while (pg::ResultHandle res = next()) {
    }
}

// In single-row mode each row is a result of its own and is kept as it came; next gives them out
// in order. Reaching the end also clears the connection's reader.
void PostgresStatement::takeRestOffTheWire()
{
    while (pg::ResultHandle res = readWire())
        buffered_.push_back(std::move(res));
}

pg::ResultHandle PostgresStatement::next()
{
    // The head index moves instead of the front being erased, which would shift all later results
    // for every row. Both start over once the last one is taken.
    if (bufferedHead_ == buffered_.size())
        return readWire();
    pg::ResultHandle res = std::move(buffered_[bufferedHead_]);
    if (++bufferedHead_ == buffered_.size()) {
        buffered_.clear();
        bufferedHead_ = 0;
    }
    return res;
}

pg::ResultHandle PostgresStatement::readWire()
{
    if (!onWire_)
        return nullptr;
    pg::ResultHandle res(PQgetResult(conn_->handle()));
    if (!res) {
        endOfWire();
        return res;
    }
    const ExecStatusType status = PQresultStatus(res.get());
    // The copy is ended and an error result put in its place, so that the callers need no case of
    // their own and end in fail, where copyRefused_ selects the message.
    if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT) {
        endCopy();
        res.reset(PQmakeEmptyPGresult(conn_->handle(), PGRES_FATAL_ERROR));
        copyRefused_ = true;
        if (!res)
            endOfWire();
    }
    return res;
}

void PostgresStatement::endOfWire()
{
    onWire_ = false;
    if (conn_->reader() == this)
        conn_->setReader(nullptr);
}

// COPY to or from the client has no place in a dataset: end it so that the connection stays usable.
void PostgresStatement::endCopy()
{
    PGconn* c = conn_->handle();
    // The message makes the server fail a copy from the client. A copy to the client is read to
    // its end below and its data dropped.
    PQputCopyEnd(c, "COPY from the client is not supported");
    char* buf = nullptr;
    while (PQgetCopyData(c, &buf, 0) > 0)
        PQfreemem(buf);
}

void PostgresStatement::takeColumns(const PGresult* res)
{
    // Columns, kinds and bases are filled together, one entry per column, and kept for later runs.
    if (!columns_.empty())
        return;
    const int n = PQnfields(res);
    for (int i = 0; i < n; ++i) {
        Kind k;
        FieldType type;
        switch (PQftype(res, i)) {
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
            k = Kind::Int;
            type = FieldType::Integer;
            break;
        case kFloat4:
        case kFloat8:
        case kNumeric:
            k = Kind::Float;
            type = FieldType::Float;
            break;
        case kBool:
            // A boolean is shown as an integer, 1 or 0.
            k = Kind::Bool;
            type = FieldType::Integer;
            break;
        case kDate:
        case kTimestamp:
        case kTimestampTz:
            k = Kind::DateTime;
            type = FieldType::DateTime;
            break;
        case kBytea:
            k = Kind::Bytes;
            type = FieldType::Blob;
            break;
        default:
            k = Kind::Text;
            type = FieldType::Text;
        }
        kinds_.push_back(k);
        dateTimes_.emplace_back();
        Column col;
        col.name = QString::fromUtf8(PQfname(res, i));
        col.type = type;
        col.dateOnly = PQftype(res, i) == kDate;
        columns_.push_back(std::move(col));
        // The table's oid is 0 for a computed column, which describeBases uses to skip its query.
        bases_.push_back({PQftable(res, i), PQftablecol(res, i)});
    }
}

// The last result of an execution: the rows affected, then the end of the exchange.
void PostgresStatement::finish(pg::ResultHandle res)
{
    // A result of a plain command is small and is kept for its tag. One from INSERT with
    // RETURNING, tagged "INSERT 0 2", stores 2 and is freed; "SELECT 5" stores 0.
    if (PQresultStatus(res.get()) == PGRES_COMMAND_OK)
        done_ = std::move(res);
    else // one that brought rows is let go at once
        affected_ = pgWrittenRows(PQcmdStatus(res.get()));
    res.reset();
    // Reads up to the null that ends the exchange, which frees the link for other commands.
    reset();
}

void PostgresStatement::fail(pg::ResultHandle res)
{
    // Message and kind are taken before the reset, because the result is freed and reading on may
    // change the connection's own message.
    QString message = copyRefused_ ? QStringLiteral("COPY to or from the client is not supported here.")
                                   : conn_->errorText(res.get());
    const TDbErrorKind kind = PostgresConnection::errorKind(res.get());
    copyRefused_ = false;
    res.reset();
    reset();
    throw EDatabaseError(message, kind);
}

void PostgresStatement::putRow(const PGresult* res, int row, RowSink& sink)
{
    sink.beginRow();
    const int n = int(kinds_.size());
    for (int i = 0; i < n; ++i) {
        // Only an empty value can be a null: most values need no null test.
        const size_t len = size_t(PQgetlength(res, row, i));
        if (len == 0 && PQgetisnull(res, row, i)) {
            sink.putNull();
            continue;
        }
        const char* s = PQgetvalue(res, row, i);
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
            // The whole text must be used up and fit a double. A numeric such as 1 followed by 400
            // zeros does not, so it goes on as text and keeps its digits.
            if (r.ec == std::errc() && r.ptr == s + len)
                sink.putFloat(v);
            else
                sink.putText(s, len);
            break;
        }
        case Kind::Bool:
            sink.putInt(s[0] == 't' ? 1 : 0);
            break;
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
            // One buffer serves all bytea values, so the sink's pointer holds only until the next
            // one is decoded.
            QByteArray& b = bytes_;
            if (decodePgHex(s, len, b))
                sink.putBlob(b.constData(), size_t(b.size()));
            else
                sink.putBlob(s, len);
            break;
        }
        case Kind::Text:
            sink.putText(s, len);
            break;
        }
    }
    sink.endRow();
}

} // namespace db
