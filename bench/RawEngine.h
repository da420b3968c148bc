#pragma once
// The baseline of the benchmark: the same work done directly on an engine's C API, by its fastest
// natural path.
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

class RawEngine {
public:
    virtual ~RawEngine() = default;
    // Runs one statement outside any transaction (set-up work, not timed).
    virtual void exec(const std::string& sql) = 0;
    // One prepared "INSERT INTO ATable (SField1..SField8, TLastUpdate)", nine values bound per row
    // (the eight "FieldN Test value" texts and the current date-time), one transaction per 250 rows.
    virtual void insert(int rows) = 0;
    // "UPDATE ATable SET SField1 = 'SField1 New value', ..., TLastUpdate = <now>" prepared and executed once.
    virtual int64_t update() = 0;
    // "DELETE FROM ATable WHERE ID > 0" prepared and executed once.
    virtual int64_t remove() = 0;
    // "select * from ATable" prepared once; per pass executed and every row fetched with all its column
    // values into one reusable row buffer; with generic, one generic value (QVariant) made per field too.
    // Returns the rows of the last pass.
    virtual int64_t traverse(int passes, bool generic) = 0;
};

// The raw side of each engine, connected to the database in the folder; nullptr when the engine has none yet.
std::unique_ptr<RawEngine> OpenRawSqlite(const QString& folder);
std::unique_ptr<RawEngine> OpenRawFirebird(const QString& folder);
std::unique_ptr<RawEngine> OpenRawPostgres(const QString& folder);

// The statement texts both sides run.
extern const char* const kInsertSql;     // with :p1 .. :p9
extern const char* const kUpdateSql;     // with :p0
extern const char* const kDeleteSql;
extern const char* const kTraversalSql;
extern const char* const kAppendSql;
