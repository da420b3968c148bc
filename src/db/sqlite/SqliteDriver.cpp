/*
 * Opens the SQLite file of a folder and serves as its connection: it compiles statements, runs
 * transactions and answers questions about the catalogue. prepare() hands each compiled statement
 * to a SqliteStatement, which registers with statements_ so that it can be cut off before the
 * database closes. Once the file is open, failed calls are reported by raise(), which reads the
 * connection's last error and so must follow the failed call directly. The handle has no mutex of
 * its own, so two threads must not run statements on it at once.
 */
#include "db/sqlite/SqliteDriver.h"

#include "db/DatabaseError.h"
#include "db/sqlite/SqliteStatement.h"

#include <QDir>
#include <sqlite3.h>

namespace db {

namespace sqlite {

// With statements still open, the v2 call does not refuse as sqlite3_close does: the engine puts
// off the close until the last one is finalized.
void CloseDatabase::operator()(sqlite3* db) const { sqlite3_close_v2(db); }
void FinalizeStatement::operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }

} // namespace sqlite

SqliteConnection::SqliteConnection(const QString& folder)
{
    if (folder.isEmpty())
        throw EDatabaseError(QStringLiteral("No database folder is given."));
    if (!QDir().mkpath(folder))
        throw EDatabaseError(QStringLiteral("The database folder %1 cannot be created.").arg(folder));
    const QString path = QDir(folder).filePath(fileName());
    sqlite3* opened = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &opened,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    db_.reset(opened); // closed by its owner on every way out
    if (rc != SQLITE_OK) {
        const QString msg = opened ? QString::fromUtf8(sqlite3_errmsg(opened)) : QStringLiteral("out of memory");
        throw EDatabaseError(QStringLiteral("%1: %2").arg(path, msg));
    }
    sqlite3_busy_timeout(opened, 5000);
    sqlite3_extended_result_codes(opened, 0);
    // Reading the schema proves the file is a database.
    if (sqlite3_exec(opened, "PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw EDatabaseError(QStringLiteral("%1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(opened))));
}

// Runs before db_ is destroyed, so a statement object that outlives the connection has no handle
// left to touch.
SqliteConnection::~SqliteConnection() { statements_.orphanAll(); }

QString SqliteConnection::libraryVersion() { return QString::fromLatin1(sqlite3_libversion()); }

void SqliteConnection::raise() const
{
    // The low byte is the primary code: a variant such as 517 (busy snapshot) still counts as 5,
    // SQLITE_BUSY.
    const int code = sqlite3_errcode(db_.get()) & 0xff;
    throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(db_.get())),
                         code == SQLITE_BUSY || code == SQLITE_LOCKED ? TDbErrorKind::Conflict : TDbErrorKind::Other);
}

std::unique_ptr<Statement> SqliteConnection::prepare(const ParsedSql& sql)
{
    // The callback counts parameters from 0 and SQLite from 1, so index 0 becomes ?1. Text with
    // nothing but comments compiles to a null handle, which SqliteStatement accepts.
    const QByteArray text = sql.rewrite([](int, int p) { return QStringLiteral("?%1").arg(p + 1); }).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    // The length counts the closing NUL the array always has: SQLite then reads the text in place.
    if (sqlite3_prepare_v3(db_.get(), text.constData(), int(text.size()) + 1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr)
        != SQLITE_OK)
        raise();
    return std::make_unique<SqliteStatement>(*this, sqlite::StatementHandle(stmt), int(sql.names.size()));
}

void SqliteConnection::exec(const char* sql)
{
    if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        raise();
}

void SqliteConnection::setBusyTimeout(int ms) { sqlite3_busy_timeout(db_.get(), ms); }

void SqliteConnection::begin() { exec("BEGIN"); }
void SqliteConnection::commit() { exec("COMMIT"); }
void SqliteConnection::rollback() { exec("ROLLBACK"); }
// The engine forgets an interruption by itself once none of the connection's statements runs.
void SqliteConnection::interrupt() { sqlite3_interrupt(db_.get()); }
// Asks the engine, so a BEGIN sent as plain SQL, or a rollback the engine did by itself, is seen
// too.
bool SqliteConnection::inTransaction() const { return sqlite3_get_autocommit(db_.get()) == 0; }

QStringList SqliteConnection::tableTexts(const char* sql, const QString& table)
{
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(db_.get(), sql, -1, &prepared, nullptr) != SQLITE_OK)
        raise();
    const sqlite::StatementHandle stmt(prepared);
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(prepared, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    QStringList out;
    while (sqlite3_step(prepared) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(prepared, 0)));
    return out;
}

QString SqliteConnection::pragmaValue(const char* name)
{
    const QByteArray sql = QByteArray("PRAGMA ") + name;
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(db_.get(), sql.constData(), int(sql.size()), &prepared, nullptr) != SQLITE_OK)
        raise();
    const sqlite::StatementHandle stmt(prepared);
    const int rc = sqlite3_step(prepared);
    if (rc == SQLITE_ROW)
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(prepared, 0)));
    if (rc != SQLITE_DONE)
        raise();
    return QString();
}

QStringList SqliteConnection::primaryKey(const QString& table)
{
    // pk is the column's place in the key, counted from 1, and 0 outside it: PRIMARY KEY (b, a)
    // gives b, a whatever the column order.
    return tableTexts("SELECT name FROM pragma_table_info(?1) WHERE pk > 0 ORDER BY pk", table);
}

bool SqliteConnection::keyIsRowId(const QString& table, const QStringList& key)
{
    // A key of several columns is no row id, even when its first column is INTEGER.
    if (key.size() != 1)
        return false;
    const QStringList type = tableTexts("SELECT upper(type) FROM pragma_table_info(?1) WHERE pk = 1", table);
    // The whole type must match: INT or BIGINT does not make the column an alias of the row id.
    return type.value(0) == QLatin1String("INTEGER");
}

int64_t SqliteConnection::lastInsertId() { return sqlite3_last_insert_rowid(db_.get()); }

QString SqliteConnection::engineDescription() { return QStringLiteral("SQLite %1").arg(libraryVersion()); }

} // namespace db
