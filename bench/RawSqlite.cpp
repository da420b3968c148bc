/*
 * Writes, updates, deletes and reads ATable rows straight through the sqlite3 C API, as the raw
 * side the workbench's layer is timed against. One connection is opened by the constructor and
 * shared by all methods; each operation prepares its own statement as a local handle, so
 * statements are gone before the connection closes. Reads step through the rows and decode every
 * column into a reused row buffer. A failed call ends in fail(), which throws the connection's
 * current message, so nothing else may run on the connection in between.
 */
#include "RawEngine.h"

#include "db/DateTimeText.h"
#include "db/sqlite/SqliteDriver.h"
#include "db/sqlite/SqliteHandles.h"

#include <QDateTime>
#include <QDir>
#include <QVariant>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace {

// One column's value of the row in hand, decoded.
struct Value {
    // One Value serves a column for all rows, and only the members of the value's storage class
    // are overwritten. The others keep what an earlier row left.
    int64_t integer = 0;
    double number = 0;
    std::string text;
    // A date and time is held as a Julian day number plus the milliseconds since midnight, the two
    // parts QDate and QTime are built from.
    int64_t day = 0;
    int msecs = 0;
};

class RawSqlite final : public RawEngine {
public:
    explicit RawSqlite(const QString& folder)
    {
        // SQLite creates a missing database file but not a missing folder.
        QDir().mkpath(folder);
        const QByteArray path = QDir(folder).filePath(db::SqliteConnection::fileName()).toUtf8();
        // As the driver opens it: no mutex of the library's own (one thread uses the connection). A
        // connection that fails to open is made all the same, and closed by its owner.
        sqlite3* db = nullptr;
        const int rc = sqlite3_open_v2(path.constData(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        // Owned before the result is checked: fail() reads its message from db_, and the handle
        // closes the connection when the constructor throws.
        db_.reset(db);
        if (rc != SQLITE_OK)
            fail();
        // A lock held by another connection is waited on for up to five seconds before a call
        // gives up with SQLITE_BUSY.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_extended_result_codes(db, 0);
    }

    void exec(const std::string& sql) override
    {
        if (sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail();
    }

    // Commits in transactions of up to 250 rows, the last one taking the rest: 600 rows go as 250,
    // 250 and 100. With no rows to add, no transaction is opened.
    void insert(int rows, Stamps stamps) override
    {
        const db::sqlite::StatementHandle statement =
            prepare("INSERT INTO ATable (SField1, SField2, SField3, SField4, SField5, SField6, SField7, SField8, "
                    "TLastUpdate) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
        sqlite3_stmt* st = statement.get();
        // Static storage is what allows SQLITE_STATIC below: SQLite keeps the pointers without
        // copying, so the texts must outlive the bindings.
        static const char* const values[8] = {"Field1 Test value", "Field2 Test value", "Field3 Test value",
                                              "Field4 Test value", "Field5 Test value", "Field6 Test value",
                                              "Field7 Test value", "Field8 Test value"};
        StampSource source(stamps);
        db::DateTimeText stamp; // formats a stamp only when it differs from the row before's
        int done = 0;
        while (done < rows) {
            exec("BEGIN");
            const int batch = std::min(250, rows - done);
            for (int i = 0; i < batch; ++i) {
                // Bindings survive sqlite3_reset, so these are repeated for their cost: each row
                // pays nine binds, as LayerInsert sets nine parameters a row.
                for (int f = 0; f < 8; ++f)
                    sqlite3_bind_text(st, f + 1, values[f], -1, SQLITE_STATIC);
                const std::string_view text = stamp.of(source.next());
                // The text is a view not owned here and the next stamp may replace it, so SQLite
                // takes its own copy.
                sqlite3_bind_text(st, 9, text.data(), int(text.size()), SQLITE_TRANSIENT);
                if (sqlite3_step(st) != SQLITE_DONE)
                    fail();
                // A stepped statement must be reset before it can be bound again; without this the
                // next row's binds are refused.
                sqlite3_reset(st);
            }
            exec("COMMIT");
            done += batch;
        }
    }

    // Runs outside BEGIN, so the single statement is its own transaction and is committed by the
    // time the step returns SQLITE_DONE.
    int64_t update() override
    {
        const db::sqlite::StatementHandle st =
            prepare("UPDATE ATable SET SField1 = 'SField1 New value', SField2 = 'SField2 New value', SField3 = "
                    "'SField3 New value', SField4 = 'SField4 New value', SField5 = 'SField5 New value', SField6 = "
                    "'SField6 New value', SField7 = 'SField7 New value', SField8 = 'SField8 New value', "
                    "TLastUpdate = ?1");
        char stamp[32];
        const int n = db::formatDateTimeText(QDateTime::currentDateTime(), stamp);
        sqlite3_bind_text(st.get(), 1, stamp, n, SQLITE_TRANSIENT);
        if (sqlite3_step(st.get()) != SQLITE_DONE)
            fail();
        // Counts the rows of the last finished statement on the connection, so it is read before
        // anything else runs there.
        return sqlite3_changes64(db_.get());
    }

    int64_t remove() override
    {
        // The WHERE clause matters: without one SQLite may clear the whole table at once instead
        // of deleting row by row.
        const db::sqlite::StatementHandle st = prepare("DELETE FROM ATable WHERE ID > 0");
        if (sqlite3_step(st.get()) != SQLITE_DONE)
            fail();
        return sqlite3_changes64(db_.get());
    }

    // Prepares once and runs the statement once per pass. The result is the row count of the last
    // pass, not a sum: 1000 rows read in 10 passes give 1000.
    int64_t query(const std::string& sql, const std::vector<int>& params, int passes, bool generic) override
    {
        const db::sqlite::StatementHandle statement = prepare(sql.c_str());
        sqlite3_stmt* st = statement.get();
        // SQLite numbers parameters from 1. The values stay bound through the resets, so every
        // pass uses the same ones.
        for (size_t i = 0; i < params.size(); ++i)
            sqlite3_bind_int(st, int(i) + 1, params[i]);
        const int cols = sqlite3_column_count(st);
        std::vector<Value> row(static_cast<size_t>(cols));
        std::vector<bool> isDateTime;
        for (int c = 0; c < cols; ++c) {
            // The declared type is null for an expression such as count(*), which then counts as
            // no date. A column declared "timestamp" matches through TIME.
            const char* decl = sqlite3_column_decltype(st, c);
            const QByteArray d = QByteArray(decl ? decl : "").toUpper();
            isDateTime.push_back(d.contains("DATE") || d.contains("TIME"));
        }
        int64_t rows = 0;
        for (int p = 0; p < passes; ++p) {
            rows = 0;
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                for (int c = 0; c < cols; ++c)
                    read(st, c, isDateTime[size_t(c)], row[size_t(c)], generic);
                ++rows;
            }
            // The loop also ends on an error, which only the last result code tells from the end
            // of the rows.
            if (rc != SQLITE_DONE)
                fail();
            sqlite3_reset(st);
        }
        return rows;
    }

private:
    // Chooses by the storage class of the value, not of the column, since SQLite lets rows of one
    // column differ. With generic set it also builds a QVariant and drops it, adding the cost of a
    // generic value.
    static void read(sqlite3_stmt* st, int c, bool isDateTime, Value& v, bool generic)
    {
        switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER:
            v.integer = sqlite3_column_int64(st, c);
            if (generic) {
                QVariant g(qlonglong(v.integer));
                (void)g;
            }
            return;
        case SQLITE_FLOAT:
            v.number = sqlite3_column_double(st, c);
            if (generic) {
                QVariant g(v.number);
                (void)g;
            }
            return;
        case SQLITE_TEXT: {
            // The text is fetched before its length, so that the byte count is that of the UTF-8
            // form. The pointer holds only until the next step or reset.
            const char* s = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            const int n = sqlite3_column_bytes(st, c);
            // Text in a date column that does not parse falls through and is read as plain text.
            if (isDateTime && db::parseDateTimeText(s, size_t(n), v.day, v.msecs)) {
                if (generic) {
                    QVariant g(QDateTime(QDate::fromJulianDay(v.day), QTime::fromMSecsSinceStartOfDay(v.msecs)));
                    (void)g;
                }
                return;
            }
            v.text.assign(s, size_t(n));
            if (generic) {
                QVariant g(QString::fromUtf8(s, n));
                (void)g;
            }
            return;
        }
        case SQLITE_NULL:
            if (generic) {
                QVariant g;
                (void)g;
            }
            return;
        // Blobs are the one storage class left.
        default:
            throw std::runtime_error("raw sqlite: column " + std::string(sqlite3_column_name(st, c))
                                     + " holds a value of storage class " + std::to_string(sqlite3_column_type(st, c))
                                     + ", which this side does not read");
        }
    }

    db::sqlite::StatementHandle prepare(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        // The persistent flag tells SQLite that the statement will be kept and run many times, so
        // it avoids its small pool of lookaside memory.
        if (sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
            fail();
        return db::sqlite::StatementHandle(st);
    }
    [[noreturn]] void fail() { throw std::runtime_error(sqlite3_errmsg(db_.get())); }

    db::sqlite::DatabaseHandle db_;
};

} // namespace

std::unique_ptr<RawEngine> OpenRawSqlite(const QString& folder) { return std::make_unique<RawSqlite>(folder); }
