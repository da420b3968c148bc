/*
 * Opens a session with the server, blocking or in short steps that can be cancelled, and runs the
 * session's own commands on it: transactions, catalogue queries and drawing keys. One libpq link
 * carries everything, so a command first lets the statement that is still reading take the rest of
 * its result into memory. Failed results are turned into EDatabaseError in one place, which also
 * picks the error kind and masks and caps the server's text.
 */
#include "db/postgres/PostgresDriver.h"

#include "db/ConnectCancel.h"
#include "db/DatabaseError.h"
#include "db/Values.h"
#include "db/postgres/PgSecrets.h"
#include "db/postgres/PgText.h"
#include "db/postgres/PostgresStatement.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <libpq-fe.h>
#include <poll.h>

namespace db {

namespace pg {

void ClearResult::operator()(pg_result* res) const { PQclear(res); }
void FinishConnection::operator()(pg_conn* conn) const { PQfinish(conn); }
void FreeCancel::operator()(pg_cancel* cancel) const { PQfreeCancel(cancel); }

} // namespace pg

namespace {

void ignoreNotice(void*, const char*) {}

// Appends the text's UTF-8.
void appendUtf8(QByteArray& to, QStringView text)
{
    // Room is made for one byte per UTF-16 unit, which is exact for ASCII. When narrowAscii
    // refuses the text, that room is given back and the ordinary conversion appends instead.
    const qsizetype at = to.size();
    to.resize(at + text.size());
    // Borrows the characters without copying them, so part must not outlive text.
    const QString part = QString::fromRawData(text.data(), text.size());
    if (!narrowAscii(part, to.data() + at)) {
        to.truncate(at);
        to += part.toUtf8();
    }
}

} // namespace

// The text between the occurrences is copied and each occurrence becomes its parameter's number
// plus one: "a = :x OR b = :y OR c = :x" with parameters 0, 1, 0 gives "a = $1 OR b = $2 OR c =
// $1". The occurrences must be in the order of their start, as pos only moves forward.
void PgServerText(const ParsedSql& sql, QByteArray& out)
{
    out.resize(0); // the room it had is kept for the new text
    out.reserve(sql.text.size() + 8 * qsizetype(sql.occurrences.size()));
    qsizetype pos = 0;
    for (const ParamOccurrence& o : sql.occurrences) {
        appendUtf8(out, QStringView(sql.text).mid(pos, o.start - pos));
        out += '$';
        out += QByteArray::number(o.param + 1);
        pos = o.start + o.length;
    }
    appendUtf8(out, QStringView(sql.text).mid(pos));
}

PgKeywordArrays::PgKeywordArrays(const PgConnectionParams& params)
{
    for (const auto& [key, value] : params) {
        keys.push_back(key.constData());
        values.push_back(value.constData());
    }
    // libpq finds the end of the lists by these null entries, as no count is passed.
    keys.push_back(nullptr);
    values.push_back(nullptr);
}

PostgresConnection::PostgresConnection(const PgConnectionParams& params)
{
    const PgKeywordArrays arrays(params);
    if (ConnectCancelFlag())
        connectWatched(arrays.keys.data(), arrays.values.data(), params);
    else
        conn_.reset(
            PQconnectdbParams(arrays.keys.data(), arrays.values.data(), 0)); // finished by its owner on every way out
    // Null means that libpq could not even allocate the connection. Any other failure, also one
    // where connectWatched just returned, shows in the status below.
    PGconn* c = conn_.get();
    if (!c)
        throw EDatabaseError(QStringLiteral("Out of memory while connecting to the PostgreSQL server."));
    // Secrets are masked before the text is cut: a cut made first could end inside a
    // "user:secret@" and leave a part that the pattern no longer finds.
    if (PQstatus(c) != CONNECTION_OK)
        throw EDatabaseError(capMessage(maskSecrets(QString::fromUtf8(PQerrorMessage(c)).trimmed())));
    PQsetNoticeProcessor(c, ignoreNotice, nullptr);
    // Date-times are read in the ISO form; the server says at connect time what it uses.
    const char* style = PQparameterStatus(c, "DateStyle");
    // Only the start is compared because the setting also carries the field order, as in "ISO,
    // MDY".
    if (!style || std::strncmp(style, "ISO", 3) != 0)
        exec("SET DateStyle = ISO");
    cancel_.reset(PQgetCancel(c));
}

// A cancel request goes to the server on a link of its own; the server ends the command its session runs,
// if any. Failing to send it leaves the command running, as if no stop had been asked.
void PostgresConnection::interrupt()
{
    // Null when libpq could not make the cancel object; there is then no way to ask the server to
    // stop.
    if (!cancel_)
        return;
    char error[256];
    PQcancel(cancel_.get(), error, int(sizeof error));
}

// Statements may outlive the connection. They are cut loose while conn_ is still open, since their
// destructors would otherwise use a finished link.
PostgresConnection::~PostgresConnection() { statements_.orphanAll(); }

void PostgresConnection::connectWatched(const char* const* keys, const char* const* values,
                                        const PgConnectionParams& params)
{
    // The connect goes step by step, waiting for the server a short while at a time, so that a cancel is
    // seen at once. libpq keeps the connect timeout only in its blocking connect: it is kept here, over
    // the whole connect.
    int timeoutSeconds = 0;
    // A missing, zero, negative or unreadable value leaves no time limit, as toInt gives 0 for
    // text that is no number.
    for (const auto& [key, value] : params)
        if (key == "connect_timeout")
            timeoutSeconds = value.trimmed().toInt();
    if (timeoutSeconds > 0 && timeoutSeconds < 2)
        timeoutSeconds = 2; // as libpq takes it
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    conn_.reset(PQconnectStartParams(keys, values, 0));
    PGconn* c = conn_.get();
    if (!c || PQstatus(c) == CONNECTION_BAD)
        return;
    // libpq wants the first wait after the start to be for writing, as if the last poll had asked
    // for it.
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        // The socket is asked for in each round, since libpq may close it and open another while
        // it tries the next address.
        const int fd = PQsocket(c);
        if (fd < 0)
            break;
        pollfd wait{fd, short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        // At most 50 ms pass before the cancel flag and the time limit are looked at again, even
        // when the server stays silent.
        const int ready = ::poll(&wait, 1, 50);
        // Throwing here leaks nothing: conn_ already owns the half-open link and finishes it when
        // the constructor unwinds.
        if (ConnectCancelled())
            throw EDatabaseError(QStringLiteral("The connect to the PostgreSQL server was cancelled."));
        if (timeoutSeconds > 0 && std::chrono::steady_clock::now() >= end)
            throw EDatabaseError(
                QStringLiteral("The PostgreSQL server did not answer within %1 seconds.").arg(timeoutSeconds));
        // A signal only interrupts the wait. Other failures leave the loop, and the constructor
        // raises because the status is not OK.
        if (ready < 0 && errno != EINTR)
            break;
        // The state machine moves on only when the socket is ready; after a timeout the same wait
        // is repeated.
        if (ready > 0)
            state = PQconnectPoll(c);
    }
}

QString PostgresConnection::libraryVersion()
{
    // From version 10 on the number has two parts: 150004 gives "15.4". Before that it has three:
    // 90624 gives "9.6.24".
    const int version = PQlibVersion();
    if (version >= 100000)
        return QStringLiteral("%1.%2").arg(version / 10000).arg(version % 10000);
    return QStringLiteral("%1.%2.%3").arg(version / 10000).arg(version / 100 % 100).arg(version % 100);
}

bool PostgresConnection::broken() const { return PQstatus(conn_.get()) != CONNECTION_OK; }

QString PostgresConnection::errorText(const pg_result* res) const
{
    QString message;
    // Without a result, or with one that libpq made itself and that has no primary message, the
    // connection's own message is used.
    if (const char* primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr) {
        message = QString::fromUtf8(primary);
        if (const char* detail = PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL))
            message += u'\n' + QString::fromUtf8(detail);
    } else {
        message = QString::fromUtf8(PQerrorMessage(conn_.get())).trimmed();
        if (message.isEmpty())
            message = QStringLiteral("The connection to the PostgreSQL server was lost.");
    }
    return capMessage(maskSecrets(message));
}

TDbErrorKind PostgresConnection::errorKind(const pg_result* res)
{
    // 40001 serialization_failure, 40P01 deadlock_detected.
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    // A missing result or one without an SQLSTATE counts as Other.
    if (state && (std::strcmp(state, "40001") == 0 || std::strcmp(state, "40P01") == 0))
        return TDbErrorKind::Conflict;
    return TDbErrorKind::Other;
}

void PostgresConnection::raise(const pg_result* res) const { throw EDatabaseError(errorText(res), errorKind(res)); }

void PostgresConnection::finishReader()
{
    // The statement keeps its rows and goes on fetching from its buffer; only the link is freed.
    if (reader_)
        reader_->takeRestOffTheWire();
    reader_ = nullptr;
}

// The counter only grows, so a name is not used twice in a session, even when preparing under it
// failed.
QByteArray PostgresConnection::newStatementName() { return "tw_" + QByteArray::number(++statementCount_); }

void PostgresConnection::exec(const char* sql)
{
    // PQexec throws away results still waiting on the link, so the rows of a statement being read
    // must be taken off first.
    finishReader();
    const pg::ResultHandle res(PQexec(conn_.get(), sql));
    const ExecStatusType s = PQresultStatus(res.get());
    // A null result has the status PGRES_FATAL_ERROR, so it is raised here as well.
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
        raise(res.get());
}

std::unique_ptr<Statement> PostgresConnection::prepare(const ParsedSql& sql)
{
    QByteArray text;
    PgServerText(sql, text);
    return std::make_unique<PostgresStatement>(*this, std::move(text), int(sql.names.size()));
}

bool PostgresConnection::inTransaction() const
{
    // While a result is still being read libpq reports the session as active, which hides whether
    // a transaction is open. The rest is therefore read first, although the method is const.
    if (reader_)
        const_cast<PostgresConnection*>(this)->finishReader();
    const PGTransactionStatusType s = PQtransactionStatus(conn_.get());
    // A failed transaction is still open until it is rolled back, so begin refuses it and rollback
    // accepts it.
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
    switch (PQtransactionStatus(conn_.get())) {
    case PQTRANS_INTRANS:
        exec("COMMIT");
        break;
    case PQTRANS_INERROR:
        // The server would answer COMMIT with a silent roll-back; say what happened instead.
        exec("ROLLBACK");
        throw EDatabaseError(QStringLiteral("The transaction was rolled back because a statement in it failed."));
    default:
        throw EDatabaseError(QStringLiteral("There is no transaction in progress."));
    }
}

void PostgresConnection::rollback()
{
    if (!inTransaction())
        throw EDatabaseError(QStringLiteral("There is no transaction in progress."));
    exec("ROLLBACK");
}

// Values go and come in text form. A null in the first column becomes an empty string.
QStringList PostgresConnection::texts(const char* sql, int count, const char* const* values)
{
    finishReader();
    const pg::ResultHandle res(PQexecParams(conn_.get(), sql, count, nullptr, values, nullptr, nullptr, 0));
    if (PQresultStatus(res.get()) != PGRES_TUPLES_OK)
        raise(res.get());
    QStringList out;
    for (int i = 0; i < PQntuples(res.get()); ++i)
        out << QString::fromUtf8(PQgetvalue(res.get(), i, 0));
    return out;
}

// The columns come in the order of the key, not of the table: a key on (b, a) gives b, a. An
// unknown table makes to_regclass null, which matches nothing and gives an empty list.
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
    const QStringList found =
        texts("SELECT q.s FROM pg_attribute a, LATERAL (SELECT pg_get_serial_sequence(a.attrelid::regclass::text, "
              "a.attname) AS s) q WHERE a.attrelid = to_regclass($1) AND a.attname = $2 AND a.attidentity <> 'a' "
              "AND q.s IS NOT NULL AND has_sequence_privilege(q.s, 'USAGE')",
              2, values);
    // Empty when no usable sequence was found.
    return found.value(0);
}

std::vector<int64_t> PostgresConnection::takeKeys(const QString& generator, int count)
{
    finishReader();
    const QByteArray g = generator.toUtf8(), n = QByteArray::number(count);
    const char* values[2] = {g.constData(), n.constData()};
    // All of them in one value ("{5,6,7}"): a row per key would cost the client far more to read.
    const pg::ResultHandle res(PQexecParams(conn_.get(),
                                            "SELECT array_agg(nextval($1::regclass)) FROM generate_series(1, $2::int)",
                                            2, nullptr, values, nullptr, nullptr, 0));
    if (PQresultStatus(res.get()) != PGRES_TUPLES_OK)
        raise(res.get());
    std::vector<int64_t> keys;
    // array_agg over no rows is null, so a count of zero or less ends here with no keys.
    if (PQntuples(res.get()) != 1 || PQgetisnull(res.get(), 0, 0))
        return keys; // none asked for
    keys.reserve(size_t(std::max(count, 0)));
    if (!parsePgIntArray(PQgetvalue(res.get(), 0, 0), size_t(PQgetlength(res.get(), 0, 0)), keys))
        throw EDatabaseError(QStringLiteral("The PostgreSQL server sent the drawn keys in an unknown form."));
    return keys;
}

QString PostgresConnection::engineDescription()
{
    return QStringLiteral("PostgreSQL %1").arg(capServerText(PQparameterStatus(conn_.get(), "server_version")));
}

QString PostgresConnection::encryption() const
{
    PGconn* c = conn_.get();
    // The checks go from the strongest evidence down: TLS first, then GSSAPI, and only for a plain
    // link whether it is a local socket.
    if (PQsslInUse(c)) {
        QStringList how;
        for (const char* name : {"protocol", "cipher"})
            if (const char* value = PQsslAttribute(c, name))
                how << capServerText(value, 100);
        return QStringLiteral("encrypted: %1")
            .arg(how.isEmpty() ? QStringLiteral("TLS") : how.join(QStringLiteral(", ")));
    }
    if (PQgssEncInUse(c))
        return QStringLiteral("encrypted: GSSAPI");
    // A Unix socket's host is its folder (or, for an abstract socket, a name beginning with "@").
    const char* host = PQhost(c);
    if (host && (host[0] == '/' || host[0] == '@'))
        return QStringLiteral("not encrypted: local socket");
    return QStringLiteral("not encrypted");
}

} // namespace db
