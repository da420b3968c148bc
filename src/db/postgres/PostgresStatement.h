#pragma once
// A statement of the PostgreSQL driver: its text, the values bound to it and the rows of its current
// execution, read off the connection one at a time.
#include "db/DateTimeText.h"
#include "db/Driver.h"
#include "db/postgres/PgHandles.h"

#include <QByteArray>
#include <vector>

namespace db {

class PostgresConnection;

class PostgresStatement final : public Statement {
public:
    PostgresStatement(PostgresConnection& conn, QByteArray text, int params);
    ~PostgresStatement() override;

    int paramCount() const override { return int(values_.size()); }
    using Statement::bind;
    void bind(int param, const Value& v) override;
    void execute() override;
    const std::vector<Column>& columns() const override { return columns_; }
    bool fetch(RowSink& sink) override;
    int64_t rowsAffected() const override;
    // The result names a column's table and column by numbers; their names are in the catalogue.
    void describeBases() override;
    void reset() override;
    // A statement without parameters that never ran twice has nothing on the server: it is kept.
    bool recycle() override;
    bool retext(const ParsedSql& sql) override;

    // Reads what is left of the current result off the connection, so that another command can run.
    void takeRestOffTheWire();
    // The connection goes: the statement lets go of its results and raises from then on.
    void orphan();

private:
    // How the values of a result column are read.
    enum class Kind : char { Text, Int, Float, Bool, DateTime, Bytes };

    PostgresConnection& conn() const
    {
        if (!conn_)
            raiseConnectionClosed();
        return *conn_;
    }
    // Puts the value into the parameter's bytes.
    void bindValue(size_t p, const Value& v);
    pg::ResultHandle next();
    pg::ResultHandle readWire();
    // Reads off what is left of the current execution, if anything.
    void drain();
    void endOfWire();
    void endCopy();
    void takeColumns(const pg_result* res);
    void finish(pg::ResultHandle res);
    [[noreturn]] void fail(pg::ResultHandle res);
    void putRow(const pg_result* res, int row, RowSink& sink);

    // What the runs of a text learn is forgotten by retext, which makes the statement anew for another
    // text: a member added below may have to be forgotten there too.
    PostgresConnection* conn_;
    QByteArray text_;
    QByteArray name_; // the prepared statement on the server, once there is one
    int executions_ = 0;
    std::vector<QByteArray> values_;
    // Per parameter, the text whose bytes values_ holds; null when it holds another kind's. The same string
    // bound again (it shares its characters with the one held) is not encoded again.
    std::vector<QString> heldTexts_;
    // What libpq's calls take, kept up to date by bind: per parameter its bytes (null for a null), their
    // length and their format (1 binary, 0 text). The lengths and formats go only while a parameter is
    // binary: libpq reads a text up to its terminating zero.
    std::vector<const char*> pointers_;
    std::vector<int> lengths_;
    std::vector<int> formats_;
    int binaryParams_ = 0;
    std::vector<Column> columns_;
    struct Base {
        unsigned table; // the table's oid; 0 for a column that is not a table's
        int column;     // the table's column number
    };
    std::vector<Base> bases_; // by column
    bool basesDescribed_ = false;
    std::vector<Kind> kinds_;
    std::vector<DateTimeTextReader> dateTimes_; // by column
    QByteArray bytes_;
    DateTimeText dateTexts_;
    pg::ResultHandle pending_; // the row fetch hands over next: a single row, or a whole result's row pendingRow_
    int pendingRow_ = 0;
    bool noRows_ = false; // the first run brought no result columns: later runs do without single-row mode
    // Results taken off the wire for another statement's sake, handed over from bufferedHead_ on. A vector,
    // unlike a deque, costs nothing while empty: a statement is made per line of a script.
    std::vector<pg::ResultHandle> buffered_;
    size_t bufferedHead_ = 0;
    bool onWire_ = false; // results of this statement still to be read from the connection
    bool copyRefused_ = false;
    int64_t affected_ = 0;
    // The command's result of the last execution, kept (it holds no rows) so that its tag is read only when
    // the rows it wrote are asked for.
    pg::ResultHandle done_;
};

} // namespace db
