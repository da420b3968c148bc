#pragma once
// A statement of the SQLite driver: one prepared sqlite3 statement, stepped row by row.
#include "db/DateTimeText.h"
#include "db/Driver.h"
#include "db/sqlite/SqliteHandles.h"

#include <QByteArray>
#include <vector>

namespace db {

class SqliteConnection;

class SqliteStatement final : public Statement {
public:
    // stmt is null for a text without a statement (only spaces or comments): it runs as nothing.
    SqliteStatement(SqliteConnection& conn, sqlite::StatementHandle stmt, int params);
    ~SqliteStatement() override;

    int paramCount() const override { return params_; }
    using Statement::bind;
    void bind(int param, const Value& v) override;
    void execute() override;
    const std::vector<Column>& columns() const override { return columns_; }
    bool fetch(RowSink& sink) override;
    int64_t rowsAffected() const override { return changes_; }
    void reset() override;

    // The connection goes: the statement is finalized and raises from then on.
    void orphan();

private:
    void bindText(int param, const Value& v); // the kind most parameters are
    void bindOther(int param, const Value& v);
    SqliteConnection& conn() const
    {
        if (!conn_)
            raiseConnectionClosed();
        return *conn_;
    }
    [[noreturn]] void raiseStep();

    SqliteConnection* conn_;
    sqlite::StatementHandle stmt_;
    int params_;
    std::vector<Column> columns_;
    std::vector<QByteArray> texts_;
    DateTimeText dateTexts_;
    bool hasRow_ = false;
    int64_t changes_ = 0;
};

} // namespace db
