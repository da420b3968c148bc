#pragma once
// The one interface the three engine drivers implement. Drivers sit directly on each engine's C API;
// everything above them (datasets, back-ends, jobs) is engine-neutral.
#include "db/SqlParams.h"
#include "db/Value.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

namespace db {

enum class FieldType { Unknown, Integer, Float, Text, DateTime, Blob };

struct Column {
    QString name; // as the result names it
    FieldType type = FieldType::Unknown;
    QString baseTable;  // the table the column comes from, as the engine stores its name; empty when the
                        // column is not a column of a table (an expression) or the engine cannot tell
    QString baseColumn; // its name in that table, as stored
    // A DateTime column of days without a time of day (DATE, as opposed to TIMESTAMP).
    bool dateOnly = false;
};

// Receives the values of one fetched row, column by column, in order.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void beginRow() = 0;
    virtual void putNull() = 0;
    virtual void putInt(int64_t v) = 0;
    virtual void putFloat(double v) = 0;
    virtual void putText(const char* utf8, size_t size) = 0;
    virtual void putBlob(const char* data, size_t size) = 0;
    // A date and time without zone: days of the Julian calendar as QDate counts them, milliseconds of day.
    virtual void putDateTime(int64_t julianDay, int msecOfDay) = 0;
    virtual void endRow() = 0;
};

// Takes the rows of a fetch, decoded by the driver as any others, and keeps only their count.
class RowCounter final : public RowSink {
public:
    int64_t rows = 0;
    void beginRow() override {}
    void putNull() override {}
    void putInt(int64_t) override {}
    void putFloat(double) override {}
    void putText(const char*, size_t) override {}
    void putBlob(const char*, size_t) override {}
    void putDateTime(int64_t, int) override {}
    void endRow() override { ++rows; }
};

// One prepared statement. Parameters are bound by their index in the statement's ParsedSql::names;
// a driver binds every place a parameter stands.
class Statement {
public:
    Statement() = default;
    virtual ~Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    virtual int paramCount() const = 0;
    // Null, integer, float, text (QString) and date-time (QDateTime) values bind; others raise.
    virtual void bind(int param, const Value& value) = 0;
    void bind(int param, const QVariant& value) { bind(param, Value(value)); }
    // Runs the statement with the bound values. A statement that returns rows can be fetched afterwards.
    virtual void execute() = 0;
    // Result columns; empty for a statement that returns no rows.
    virtual const std::vector<Column>& columns() const = 0;
    // Fills in the base table and column of the result columns where the engine gives them only on request;
    // called between executions, after the rows were read. Engines that report them with the columns do
    // nothing here.
    virtual void describeBases() {}
    // Hands the next row to the sink; false at the end of the result.
    virtual bool fetch(RowSink& sink) = 0;
    // Rows inserted, changed or deleted by the last execute.
    virtual int64_t rowsAffected() const = 0;
    // Ends the current execution: releases the cursor and any lock it holds. The statement stays prepared.
    virtual void reset() = 0;
    // A statement run once and given back may be kept to take the next text instead of being made again
    // (a script runs a statement per line). recycle lets go of everything the statement holds on the
    // engine and answers whether the object can be kept; retext then takes another text in its place,
    // as if the statement had been prepared for it, and answers false (the caller prepares anew) when it
    // cannot. Drivers whose statements are the engine's own prepared ones keep none.
    virtual bool recycle() { return false; }
    virtual bool retext(const ParsedSql& sql)
    {
        (void)sql;
        return false;
    }
};

// A connection may go while statements it prepared still live: they then let go of the engine at once and
// raise EDatabaseError on every later call (LiveStatements keeps that promise in every driver).
class Connection {
public:
    Connection() = default;
    virtual ~Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    virtual std::unique_ptr<Statement> prepare(const ParsedSql& sql) = 0;
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;
    // Columns of the table's primary key, in key order; empty when it has none (or no such table).
    virtual QStringList primaryKey(const QString& table) = 0;
    // True when the table's key is the engine's own row number, so that an insert learns its key from
    // lastInsertId() without asking for it back.
    virtual bool keyIsRowId(const QString& table, const QStringList& key)
    {
        (void)table;
        (void)key;
        return false;
    }
    virtual int64_t lastInsertId() { return 0; }
    // The generator that fills the key column when an insert leaves it out, named so that takeKeys can
    // use it, when the caller may draw values from it and write them itself; empty otherwise (the insert
    // then asks the engine for the key it gave).
    virtual QString keyGenerator(const QString& /*table*/, const QString& /*column*/) { return QString(); }
    // Draws count values from the generator in one go; they are the caller's alone, whatever becomes of
    // the transaction.
    virtual std::vector<int64_t> takeKeys(const QString& /*generator*/, int /*count*/) { return {}; }
    // A table or column name, as stored, in the form statements of the engine name it by (quoted, so that
    // letter case and any character are kept).
    virtual QString quoteIdentifier(const QString& name) const
    {
        QString quoted = name;
        quoted.replace(u'"', QLatin1String("\"\""));
        return u'"' + quoted + u'"';
    }
    // The real engine and its version, for the About box and the ReadMe introduction.
    virtual QString engineDescription() = 0;
    // Asks the engine to end the call in flight on this connection as soon as it can; that call then raises
    // EDatabaseError. Callable from any thread while the connection lives; with no call in flight it may end
    // the next one instead, or nothing.
    virtual void interrupt() {}
    // Forgets an interruption that no call has taken up yet, so that the work after a stop (a rollback)
    // runs. Called on the thread that uses the connection.
    virtual void clearInterrupt() {}
};

// The statements of one connection that still live. The connection orphans them before it goes: each
// releases its engine handles and forgets the connection, and raises from then on instead of acting on a
// connection that is gone. S has orphan(); a statement adds itself when made and removes itself when it goes.
template <class S>
class LiveStatements {
public:
    LiveStatements() = default;
    LiveStatements(const LiveStatements&) = delete;
    LiveStatements& operator=(const LiveStatements&) = delete;
    ~LiveStatements() { orphanAll(); }

    void add(S* st) { live_.push_back(st); }
    void remove(S* st)
    {
        for (size_t i = 0; i < live_.size(); ++i)
            if (live_[i] == st) {
                live_.erase(live_.begin() + std::ptrdiff_t(i));
                return;
            }
    }
    void orphanAll()
    {
        const std::vector<S*> live = std::move(live_);
        live_.clear();
        for (S* st : live)
            st->orphan();
    }
    const std::vector<S*>& all() const { return live_; }

private:
    std::vector<S*> live_;
};

// What a statement whose connection is gone raises.
[[noreturn]] void raiseConnectionClosed();

} // namespace db
