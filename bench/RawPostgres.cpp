#include "RawEngine.h"
#include "RawPostgresSession.h"

#include "db/DateTimeText.h"
#include "db/postgres/AdsComponents.h"
#include "db/postgres/server/PgLocalServer.h"
#include "db/postgres/PgText.h"
#include "engines/DbADS.h"
#include "rtl/Timer.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QVariant>
#include <cstdio>
#include <cstdlib>
#include <libpq-fe.h>
#include <stdexcept>
#include <string>
#include <vector>

// The folder the PostgreSQL suites work in (tests/support/PostgresContext.cpp): the workbench side of
// the benchmark runs there, so the raw side connects to the same server.
QString PostgresTestFolder();

namespace {

class RawPostgres final : public RawEngine {
public:
    explicit RawPostgres(const QString& folder)
    {
        server_ = db::PgLocalServer::acquire(folder);
        conn_ = connect();
        loader_ = connect();
    }
    ~RawPostgres() override
    {
        PQfinish(loader_);
        PQfinish(conn_);
    }

    void exec(const std::string& sql) override { check(PQexec(conn_, sql.c_str())); }

    // Rows go in through a connection of their own. A server process that has just written the table has
    // its pages mapped already and reads them markedly faster than a fresh one; the workbench side reads
    // through a connection that did not write them, and so does this side.
    void insert(int rows) override
    {
        std::swap(conn_, loader_);
        try {
            insertRows(rows);
        } catch (...) {
            std::swap(conn_, loader_);
            throw;
        }
        std::swap(conn_, loader_);
    }

    void insertRows(int rows)
    {
        check(PQprepare(conn_, "raw_insert",
                        "INSERT INTO ATable (SField1, SField2, SField3, SField4, SField5, SField6, SField7, "
                        "SField8, TLastUpdate) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
                        9, nullptr));
        static const char* const texts[8] = {"Field1 Test value", "Field2 Test value", "Field3 Test value",
                                             "Field4 Test value", "Field5 Test value", "Field6 Test value",
                                             "Field7 Test value", "Field8 Test value"};
        const char* values[9];
        for (int f = 0; f < 8; ++f)
            values[f] = texts[f];
        char stamp[32];
        values[8] = stamp;
        int done = 0;
        while (done < rows) {
            exec("BEGIN");
            const int batch = std::min(250, rows - done);
            for (int i = 0; i < batch; ++i) {
                db::formatDateTimeText(QDateTime::currentDateTime(), stamp);
                check(PQexecPrepared(conn_, "raw_insert", 9, values, nullptr, nullptr, 0));
            }
            exec("COMMIT");
            done += batch;
        }
        exec("DEALLOCATE raw_insert");
    }

    int64_t update() override
    {
        char stamp[32];
        db::formatDateTimeText(QDateTime::currentDateTime(), stamp);
        const char* values[1] = {stamp};
        // Runs once: parse, bind and execute in one call.
        return affected(PQexecParams(conn_,
                                     "UPDATE ATable SET SField1 = 'SField1 New value', SField2 = 'SField2 New "
                                     "value', SField3 = 'SField3 New value', SField4 = 'SField4 New value', "
                                     "SField5 = 'SField5 New value', SField6 = 'SField6 New value', SField7 = "
                                     "'SField7 New value', SField8 = 'SField8 New value', TLastUpdate = $1",
                                     1, nullptr, values, nullptr, nullptr, 0));
    }

    int64_t remove() override
    {
        return affected(PQexecParams(conn_, "DELETE FROM ATable WHERE ID > 0", 0, nullptr, nullptr, nullptr,
                                     nullptr, 0));
    }

    int64_t traverse(int passes, bool generic) override
    {
        check(PQprepare(conn_, "raw_select", "select * from ATable", 0, nullptr));
        std::vector<std::string> row;
        std::vector<int64_t> ints;
        std::vector<Oid> types;
        int64_t rows = 0;
        for (int p = 0; p < passes; ++p) {
            rows = 0;
            if (!PQsendQueryPrepared(conn_, "raw_select", 0, nullptr, nullptr, nullptr, 0))
                fail();
            PQsetSingleRowMode(conn_);
            while (PGresult* res = PQgetResult(conn_)) {
                if (PQresultStatus(res) == PGRES_SINGLE_TUPLE) {
                    const int cols = PQnfields(res);
                    if (types.empty()) {
                        for (int c = 0; c < cols; ++c)
                            types.push_back(PQftype(res, c));
                        row.resize(size_t(cols));
                        ints.resize(size_t(cols));
                    }
                    for (int c = 0; c < cols; ++c)
                        readValue(res, c, types[size_t(c)], row[size_t(c)], ints[size_t(c)], generic);
                    ++rows;
                } else if (PQresultStatus(res) != PGRES_TUPLES_OK) {
                    check(res);
                    continue;
                }
                PQclear(res);
            }
        }
        exec("DEALLOCATE raw_select");
        return rows;
    }

private:
    static void readValue(const PGresult* res, int c, Oid type, std::string& text, int64_t& number, bool generic)
    {
        if (PQgetisnull(res, 0, c)) {
            if (generic) {
                QVariant v;
                (void)v;
            }
            return;
        }
        const char* s = PQgetvalue(res, 0, c);
        const size_t n = size_t(PQgetlength(res, 0, c));
        if (type == 20 || type == 21 || type == 23) { // int8, int2, int4
            db::parsePgInt(s, n, number);
            if (generic) {
                const QVariant v = qlonglong(number);
                (void)v;
            }
            return;
        }
        text.assign(s, n);
        int64_t jd;
        int ms;
        if (generic && type == 1114 && db::parseDateTimeText(s, n, jd, ms)) { // timestamp
            QVariant v(QDateTime(QDate::fromJulianDay(jd), QTime::fromMSecsSinceStartOfDay(ms)));
            (void)v;
        } else if (generic) {
            QVariant v(QString::fromUtf8(s, qsizetype(n)));
            (void)v;
        }
    }

    int64_t affected(PGresult* res)
    {
        if (PQresultStatus(res) != PGRES_COMMAND_OK)
            check(res);
        const int64_t n = std::atoll(PQcmdTuples(res));
        PQclear(res);
        return n;
    }

    void check(PGresult* res)
    {
        const ExecStatusType s = PQresultStatus(res);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
            const std::string message = PQresultErrorMessage(res);
            PQclear(res);
            throw std::runtime_error(message);
        }
        PQclear(res);
    }

    PGconn* connect() { return ConnectRawPostgres(*server_); }

    [[noreturn]] void fail() { throw std::runtime_error(PQerrorMessage(conn_)); }

    std::shared_ptr<db::PgLocalServer> server_;
    PGconn* conn_ = nullptr;
    PGconn* loader_ = nullptr;
};

// Connect times through the workbench: a new folder (data directory made, server started), a folder whose
// server is not running, and a reconnect while it runs.
void printConnectTimes()
{
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup
                                          | QFile::ExeOther);
    const QString folder = dir.filePath(QStringLiteral("Advantage"));
    auto connect = [&folder](TAds& ads) {
        const uint32_t t0 = TickCount();
        ads.Database->SetIsConnected(false);
        ads.Database->ConnectPath = folder;
        ads.Database->SetIsConnected(true);
        return TickCount() - t0;
    };
    uint32_t first, later, reconnect;
    {
        TAds ads;
        first = connect(ads);
        reconnect = connect(ads);
    }
    {
        TAds ads; // the first one stopped the server as it went
        later = connect(ads);
    }
    std::printf("postgres connect first_ms=%u later_ms=%u reconnect_ms=%u\n", first, later, reconnect);
    std::fflush(stdout);
}

} // namespace

PGconn* ConnectRawPostgres(const db::PgLocalServer& server)
{
    std::vector<const char*> keys, values;
    const db::PgConnectionParams params = server.connectionParams();
    for (const auto& [k, v] : params) {
        keys.push_back(k.constData());
        values.push_back(v.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string message = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error(message);
    }
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    return conn;
}

std::unique_ptr<RawEngine> OpenRawPostgres(const QString&)
{
    static const bool timed = (printConnectTimes(), true);
    (void)timed;
    return std::make_unique<RawPostgres>(PostgresTestFolder());
}
