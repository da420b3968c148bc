/*
 * Runs one compiled SQLite statement: bind the parameters, execute(), fetch() until it returns
 * false, then reset() before binding again, because SQLite refuses a bind on a statement that has
 * been stepped. execute() already steps to the first row, and hasRow_ tells fetch() whether one is
 * waiting. The connection can take the handle away through orphan(), so the handle is checked
 * before use. Step errors leave by raiseStep(), bind errors by the connection's raise().
 */
#include "db/sqlite/SqliteStatement.h"

#include "db/DatabaseError.h"
#include "db/Values.h"
#include "db/sqlite/SqliteDriver.h"

#include <sqlite3.h>

namespace db {

namespace {

// A declared DATE, as opposed to DATETIME, TIMESTAMP or TIME.
bool declaredDateOnly(const char* decl)
{
    if (!decl)
        return false;
    const QByteArray d = QByteArray(decl).toUpper();
    return d.contains("DATE") && !d.contains("TIME");
}

// The tests look for parts of the declared type and the first match wins: BIGINT is Integer,
// VARCHAR(20) is Text, DECIMAL(10,2) is Float. An expression has no declared type and gives
// Unknown.
FieldType typeFromDeclaration(const char* decl)
{
    if (!decl)
        return FieldType::Unknown;
    const QByteArray d = QByteArray(decl).toUpper();
    if (d.contains("INT"))
        return FieldType::Integer;
    if (d.contains("DATE") || d.contains("TIME"))
        return FieldType::DateTime;
    if (d.contains("CHAR") || d.contains("TEXT") || d.contains("CLOB"))
        return FieldType::Text;
    if (d.contains("REAL") || d.contains("FLOA") || d.contains("DOUB") || d.contains("NUMERIC")
        || d.contains("DECIMAL"))
        return FieldType::Float;
    if (d.contains("BLOB"))
        return FieldType::Blob;
    return FieldType::Unknown;
}

} // namespace

SqliteStatement::SqliteStatement(SqliteConnection& conn, sqlite::StatementHandle stmt, int params)
    : conn_(&conn), stmt_(std::move(stmt)), params_(params), texts_(size_t(params))
{
    conn.statements_.add(this);
    sqlite3_stmt* st = stmt_.get();
    // Empty or comment-only text has no handle; such a statement keeps no columns and does nothing
    // when executed.
    if (!st)
        return;
    const int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i) {
        Column c;
        c.name = QString::fromUtf8(sqlite3_column_name(st, i));
        const char* declared = sqlite3_column_decltype(st, i);
        c.type = typeFromDeclaration(declared);
        c.dateOnly = c.type == FieldType::DateTime && declaredDateOnly(declared);
        // For SELECT id AS x FROM t the name is x, while these two give t and id; an expression
        // has neither, which leaves them empty.
        c.baseTable = QString::fromUtf8(sqlite3_column_table_name(st, i));
        c.baseColumn = QString::fromUtf8(sqlite3_column_origin_name(st, i));
        columns_.push_back(std::move(c));
    }
}

SqliteStatement::~SqliteStatement()
{
    // When the connection went first, orphan() has cleared conn_ and there is no list to leave.
    if (conn_)
        conn_->statements_.remove(this);
}

void SqliteStatement::orphan()
{
    hasRow_ = false;
    stmt_.reset();
    conn_ = nullptr;
}

void SqliteStatement::bind(int param, const Value& v)
{
    if (v.kind() == ValueKind::Text && conn_ && stmt_)
        bindText(param, v);
    else
        bindOther(param, v);
}

void SqliteStatement::bindText(int param, const Value& v)
{
    // The statement holds on to the bytes until the next bind of the parameter, whatever becomes of the
    // value; the value encodes the same text only once.
    const QByteArray& utf8 = v.utf8();
    QByteArray& b = texts_[size_t(param)];
    // Equal pointers mean the slot already shares this buffer; otherwise the assignment shares it
    // without copying the bytes. Holding it in texts_ is what allows SQLITE_STATIC below.
    if (b.constData() != utf8.constData())
        b = utf8;
    if (sqlite3_bind_text(stmt_.get(), param + 1, b.constData(), int(b.size()), SQLITE_STATIC) != SQLITE_OK)
        conn_->raise();
}

void SqliteStatement::bindOther(int param, const Value& v)
{
    SqliteConnection& c = conn();
    sqlite3_stmt* st = stmt_.get();
    if (!st)
        return;
    const int at = param + 1;
    int rc;
    switch (v.kind()) {
    case ValueKind::Null:
        rc = sqlite3_bind_null(st, at);
        break;
    case ValueKind::Int:
        rc = sqlite3_bind_int64(st, at, v.integer());
        break;
    case ValueKind::Float:
        rc = sqlite3_bind_double(st, at, v.number());
        break;
    case ValueKind::DateTime: {
        const QDateTime& dt = v.dateTime();
        if (!dt.isValid()) {
            rc = sqlite3_bind_null(st, at);
            break;
        }
        const std::string_view t = dateTexts_.of(dt);
        rc = sqlite3_bind_text(st, at, t.data(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    case ValueKind::Bytes: {
        const QByteArray& b = v.bytes();
        // Empty bytes still have a non-null pointer, so they are stored as an empty blob and not
        // as NULL.
        rc = sqlite3_bind_blob(st, at, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    case ValueKind::Text:
        bindText(param, v);
        return;
    case ValueKind::Date:
        if (!v.variant().toDate().isValid()) {
            rc = sqlite3_bind_null(st, at);
            break;
        }
        [[fallthrough]];
    case ValueKind::Time:
    case ValueKind::Other: {
        const QByteArray b = v.variant().toString().toUtf8();
        rc = sqlite3_bind_text(st, at, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        rc = SQLITE_MISUSE;
    }
    if (rc != SQLITE_OK)
        c.raise();
}

void SqliteStatement::execute()
{
    SqliteConnection& c = conn();
    changes_ = 0;
    hasRow_ = false;
    sqlite3_stmt* st = stmt_.get();
    if (!st)
        return;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        hasRow_ = true;
    } else if (rc == SQLITE_DONE) {
        if (columns_.empty())
            changes_ = sqlite3_changes64(c.handle());
    } else {
        raiseStep();
    }
}

// Delivers the waiting row, then steps ahead for the next. With two rows, execute() finds the
// first, the first fetch() delivers it and finds the second, the second delivers that and meets
// the end, and the third returns false.
bool SqliteStatement::fetch(RowSink& sink)
{
    if (!hasRow_)
        return false;
    sqlite3_stmt* st = stmt_.get();
    const int n = int(columns_.size());
    sink.beginRow();
    for (int i = 0; i < n; ++i) {
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER:
            sink.putInt(sqlite3_column_int64(st, i));
            break;
        case SQLITE_FLOAT:
            sink.putFloat(sqlite3_column_double(st, i));
            break;
        case SQLITE_TEXT: {
            const char* s = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            const size_t n = size_t(sqlite3_column_bytes(st, i));
            int64_t jd;
            int ms;
            // Text in a date column that does not parse as a date is passed on as text, so the
            // stored value still reaches the sink.
            if (columns_[size_t(i)].type == FieldType::DateTime && parseDateTimeText(s, n, jd, ms))
                sink.putDateTime(jd, ms);
            else
                sink.putText(s, n);
            break;
        }
        case SQLITE_BLOB: {
            const char* s = static_cast<const char*>(sqlite3_column_blob(st, i));
            sink.putBlob(s, size_t(sqlite3_column_bytes(st, i)));
            break;
        }
        default:
            sink.putNull();
        }
    }
    sink.endRow();
    // This step invalidates the text and blob pointers given above, so the sink must be done with
    // them by endRow().
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE)
        hasRow_ = false;
    else if (rc != SQLITE_ROW)
        raiseStep();
    return true;
}

void SqliteStatement::reset()
{
    hasRow_ = false;
    // The bindings survive a reset, and its result would only repeat the error of the last step.
    if (stmt_)
        sqlite3_reset(stmt_.get());
}

void SqliteStatement::raiseStep()
{
    hasRow_ = false;
    // Code and message are taken before the reset, which ends the failed run and lets go of its
    // locks; raise() would throw before that could happen.
    const int code = sqlite3_errcode(conn().handle()) & 0xff;
    const QString msg = QString::fromUtf8(sqlite3_errmsg(conn().handle()));
    sqlite3_reset(stmt_.get());
    throw EDatabaseError(msg,
                         code == SQLITE_BUSY || code == SQLITE_LOCKED ? TDbErrorKind::Conflict : TDbErrorKind::Other);
}

} // namespace db
