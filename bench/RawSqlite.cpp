#include "RawEngine.h"

#include "db/DateTimeText.h"
#include "db/sqlite/SqliteDriver.h"

#include <QDateTime>
#include <QDir>
#include <QVariant>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace {

class RawSqlite final : public RawEngine {
public:
    explicit RawSqlite(const QString& folder)
    {
        QDir().mkpath(folder);
        const QByteArray path = QDir(folder).filePath(db::SqliteConnection::fileName()).toUtf8();
        if (sqlite3_open(path.constData(), &db_) != SQLITE_OK)
            fail();
    }
    ~RawSqlite() override { sqlite3_close_v2(db_); }

    void exec(const std::string& sql) override
    {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail();
    }

    void insert(int rows) override
    {
        sqlite3_stmt* st = prepare("INSERT INTO ATable (SField1, SField2, SField3, SField4, SField5, SField6, "
                                   "SField7, SField8, TLastUpdate) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
        static const char* const values[8] = {"Field1 Test value", "Field2 Test value", "Field3 Test value",
                                              "Field4 Test value", "Field5 Test value", "Field6 Test value",
                                              "Field7 Test value", "Field8 Test value"};
        int done = 0;
        while (done < rows) {
            exec("BEGIN");
            const int batch = std::min(250, rows - done);
            for (int i = 0; i < batch; ++i) {
                for (int f = 0; f < 8; ++f)
                    sqlite3_bind_text(st, f + 1, values[f], -1, SQLITE_STATIC);
                char stamp[32];
                const int n = db::formatDateTimeText(QDateTime::currentDateTime(), stamp);
                sqlite3_bind_text(st, 9, stamp, n, SQLITE_TRANSIENT);
                if (sqlite3_step(st) != SQLITE_DONE)
                    fail();
                sqlite3_reset(st);
            }
            exec("COMMIT");
            done += batch;
        }
        sqlite3_finalize(st);
    }

    int64_t update() override
    {
        sqlite3_stmt* st = prepare("UPDATE ATable SET SField1 = 'SField1 New value', SField2 = 'SField2 New value', "
                                   "SField3 = 'SField3 New value', SField4 = 'SField4 New value', SField5 = "
                                   "'SField5 New value', SField6 = 'SField6 New value', SField7 = 'SField7 New "
                                   "value', SField8 = 'SField8 New value', TLastUpdate = ?1");
        char stamp[32];
        const int n = db::formatDateTimeText(QDateTime::currentDateTime(), stamp);
        sqlite3_bind_text(st, 1, stamp, n, SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_DONE)
            fail();
        sqlite3_finalize(st);
        return sqlite3_changes64(db_);
    }

    int64_t remove() override
    {
        sqlite3_stmt* st = prepare("DELETE FROM ATable WHERE ID > 0");
        if (sqlite3_step(st) != SQLITE_DONE)
            fail();
        sqlite3_finalize(st);
        return sqlite3_changes64(db_);
    }

    int64_t traverse(int passes, bool generic) override
    {
        sqlite3_stmt* st = prepare("select * from ATable");
        const int cols = sqlite3_column_count(st);
        std::vector<std::string> row(static_cast<size_t>(cols));
        std::vector<bool> isDateTime;
        for (int c = 0; c < cols; ++c) {
            const char* decl = sqlite3_column_decltype(st, c);
            isDateTime.push_back(decl && QByteArray(decl).toUpper().contains("TIME"));
        }
        std::vector<int64_t> ints(static_cast<size_t>(cols));
        int64_t rows = 0;
        for (int p = 0; p < passes; ++p) {
            rows = 0;
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int c = 0; c < cols; ++c) {
                    if (sqlite3_column_type(st, c) == SQLITE_INTEGER) {
                        ints[size_t(c)] = sqlite3_column_int64(st, c);
                        if (generic) {
                            QVariant v(qlonglong(ints[size_t(c)]));
                            (void)v;
                        }
                    } else {
                        const char* s = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                        const int n = sqlite3_column_bytes(st, c);
                        row[size_t(c)].assign(s ? s : "", size_t(n));
                        int64_t jd;
                        int ms;
                        if (generic && isDateTime[size_t(c)] && db::parseDateTimeText(s, size_t(n), jd, ms)) {
                            QVariant v(QDateTime(QDate::fromJulianDay(jd), QTime::fromMSecsSinceStartOfDay(ms)));
                            (void)v;
                        } else if (generic) {
                            QVariant v(QString::fromUtf8(s, n));
                            (void)v;
                        }
                    }
                }
                ++rows;
            }
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        return rows;
    }

private:
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
            fail();
        return st;
    }
    [[noreturn]] void fail() { throw std::runtime_error(sqlite3_errmsg(db_)); }

    sqlite3* db_ = nullptr;
};

} // namespace

std::unique_ptr<RawEngine> OpenRawSqlite(const QString& folder) { return std::make_unique<RawSqlite>(folder); }
