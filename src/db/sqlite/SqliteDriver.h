#pragma once
// The SQLite driver: one database file per folder, on the sqlite3 C API.
#include "db/Driver.h"

struct sqlite3;

namespace db {

class SqliteConnection final : public Connection {
public:
    // Opens (and creates when missing) the database file of the folder; raises EDatabaseError.
    explicit SqliteConnection(const QString& folder);
    ~SqliteConnection() override;

    static QString fileName() { return QStringLiteral("tarnwick.sqlite3"); }

    std::unique_ptr<Statement> prepare(const ParsedSql& sql) override;
    void begin() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    QStringList primaryKey(const QString& table) override;
    bool keyIsRowId(const QString& table, const QStringList& key) override;
    int64_t lastInsertId() override;
    QString engineDescription() override;

    // Splits a script into its statements, the way the engine itself reads them.
    static QStringList splitScript(const QString& script);

    sqlite3* handle() const { return db_; }
    [[noreturn]] void raise() const;

private:
    void exec(const char* sql);
    sqlite3* db_ = nullptr;
};

// Reads a date-time back from the text form it is stored in ("yyyy-MM-dd hh:mm:ss.zzz", written by
// db::formatDateTimeText; seconds and milliseconds optional); false when the text is not a date-time.
bool parseSqliteDateTime(const char* s, size_t n, int64_t& julianDay, int& msecOfDay);

} // namespace db
