#pragma once
// The baseline of the benchmark: the same work done directly on an engine's C API, by its fastest
// natural path, on a connection opened with the flags and settings the workbench's driver uses.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The time stamps of the rows a run writes.
enum class Stamps {
    EachRow, // the run's start time plus the row's number in milliseconds: every row has its own
    Now      // the current time for every row, as the append and insert jobs write them
};

// The time stamp of each row in turn.
class StampSource {
public:
    explicit StampSource(Stamps kind) : kind_(kind), base_(QDateTime::currentDateTime()) {}
    QDateTime next() { return kind_ == Stamps::EachRow ? base_.addMSecs(row_++) : QDateTime::currentDateTime(); }

private:
    Stamps kind_;
    QDateTime base_;
    qint64 row_ = 0;
};

class RawEngine {
public:
    virtual ~RawEngine() = default;
    // Runs one statement outside any transaction (set-up work, not timed).
    virtual void exec(const std::string& sql) = 0;
    // One prepared "INSERT INTO ATable (SField1..SField8, TLastUpdate)", nine values bound per row
    // (the eight "FieldN Test value" texts and the row's time stamp), one transaction per 250 rows.
    virtual void insert(int rows, Stamps stamps) = 0;
    // "UPDATE ATable SET SField1 = 'SField1 New value', ..., TLastUpdate = <now>" prepared and executed once.
    virtual int64_t update() = 0;
    // "DELETE FROM ATable WHERE ID > 0" prepared and executed once.
    virtual int64_t remove() = 0;
    // The statement prepared once, its integer parameters bound in order; per pass executed and every row
    // fetched with all its column values decoded into one reusable row buffer (integers, numbers, texts and
    // date-times as the workbench's dataset holds them); with generic, one generic value (QVariant) made
    // per field too. A column of a type this side does not decode raises std::runtime_error naming it.
    // Returns the rows of the last pass.
    virtual int64_t query(const std::string& sql, const std::vector<int>& params, int passes, bool generic) = 0;

    // "select * from ATable" as the traversal tests run it.
    int64_t traverse(int passes, bool generic);
};

// The raw side of each engine, connected to the database in the folder; nullptr when the engine has none yet.
std::unique_ptr<RawEngine> OpenRawSqlite(const QString& folder);
std::unique_ptr<RawEngine> OpenRawFirebird(const QString& folder);
std::unique_ptr<RawEngine> OpenRawPostgres(const QString& folder);
// Prints the connect times through the workbench: a new folder (data directory made, server started), a
// folder whose server is not running, and a reconnect while it runs.
void PrintPostgresConnectTimes();
// The raw side of the engine "sqlite", "firebird" or "postgres".
std::unique_ptr<RawEngine> OpenRawEngine(const std::string& id, const QString& folder);

// The statement texts both sides run.
extern const char* const kInsertSql; // with :p1 .. :p9
extern const char* const kUpdateSql; // with :p0
extern const char* const kDeleteSql;
extern const char* const kTraversalSql;
extern const char* const kAppendSql;
