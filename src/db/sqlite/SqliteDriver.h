#pragma once
// The SQLite driver: one database file per folder, on the sqlite3 C API. The connection lives here, its
// statements in SqliteStatement, the script splitting in SqliteScript.
#include "db/Driver.h"
#include "db/sqlite/SqliteHandles.h"

namespace db {

class SqliteStatement;

class SqliteConnection final : public Connection {
public:
    // Opens (and creates when missing) the database file of the folder; raises EDatabaseError.
    explicit SqliteConnection(const QString& folder);
    ~SqliteConnection() override;

    static QString fileName() { return QStringLiteral("tarnwick.sqlite3"); }
    // The version of the SQLite library the program runs on, e.g. "3.40.1".
    static QString libraryVersion();

    std::unique_ptr<Statement> prepare(const ParsedSql& sql) override;
    void begin() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    QStringList primaryKey(const QString& table) override;
    bool keyIsRowId(const QString& table, const QStringList& key) override;
    int64_t lastInsertId() override;
    QString engineDescription() override;
    void interrupt() override;

    // Splits a script into its statements, the way the engine itself reads them.
    static QStringList splitScript(const QString& script);

    // The value of a pragma that reports a setting of the connection, e.g. "journal_mode", as text (empty
    // when it reports nothing); the name is the program's own, never outside input.
    QString pragmaValue(const char* name);

    // How long a statement waits for another connection's lock before it fails as busy (5 s when opened).
    void setBusyTimeout(int ms);

    sqlite3* handle() const { return db_.get(); }
    [[noreturn]] void raise() const;

private:
    friend class SqliteStatement;
    void exec(const char* sql);
    // The first column of every row of a catalogue query with the table's name as its one parameter.
    QStringList tableTexts(const char* sql, const QString& table);

    sqlite::DatabaseHandle db_;
    LiveStatements<SqliteStatement> statements_; // declared after db_: orphaned before it closes
};

} // namespace db
