#include "RawEngine.h"
#include "RawPostgresSession.h"
#include "support/EngineContext.h"

#include "db/DateTimeText.h"
#include "db/postgres/AdsComponents.h"
#include "db/postgres/PgText.h"
#include "db/postgres/server/PgLocalServer.h"
#include "engines/DbADS.h"
#include "rtl/Timer.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QVariant>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libpq-fe.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class RawPostgres final : public RawEngine {
public:
    explicit RawPostgres(const QString& folder)
    {
        server_ = db::PgLocalServer::acquire(folder);
        conn_ = connect();
        loader_ = connect();
    }

    void exec(const std::string& sql) override { check(PQexec(conn_.get(), sql.c_str())); }

    // Rows go in through a connection of their own. A server process that has just written the table has
    // its pages mapped already and reads them markedly faster than a fresh one; the workbench side reads
    // through a connection that did not write them, and so does this side.
    void insert(int rows, Stamps stamps) override
    {
        std::swap(conn_, loader_);
        try {
            insertRows(rows, stamps);
        } catch (...) {
            std::swap(conn_, loader_);
            throw;
        }
        std::swap(conn_, loader_);
    }

    void insertRows(int rows, Stamps stamps)
    {
        PGconn* conn = conn_.get();
        check(PQprepare(conn, "raw_insert",
                        "INSERT INTO ATable (SField1, SField2, SField3, SField4, SField5, SField6, SField7, "
                        "SField8, TLastUpdate) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
                        9, nullptr));
        static const char* const texts[8] = {"Field1 Test value", "Field2 Test value", "Field3 Test value",
                                             "Field4 Test value", "Field5 Test value", "Field6 Test value",
                                             "Field7 Test value", "Field8 Test value"};
        const char* values[9];
        for (int f = 0; f < 8; ++f)
            values[f] = texts[f];
        StampSource source(stamps);
        db::DateTimeText stamp; // formats a stamp only when it differs from the row before's
        std::string text;
        int done = 0;
        while (done < rows) {
            exec("BEGIN");
            const int batch = std::min(250, rows - done);
            for (int i = 0; i < batch; ++i) {
                text = stamp.of(source.next());
                values[8] = text.c_str();
                check(PQexecPrepared(conn, "raw_insert", 9, values, nullptr, nullptr, 0));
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
        return affected(PQexecParams(conn_.get(),
                                     "UPDATE ATable SET SField1 = 'SField1 New value', SField2 = 'SField2 New "
                                     "value', SField3 = 'SField3 New value', SField4 = 'SField4 New value', "
                                     "SField5 = 'SField5 New value', SField6 = 'SField6 New value', SField7 = "
                                     "'SField7 New value', SField8 = 'SField8 New value', TLastUpdate = $1",
                                     1, nullptr, values, nullptr, nullptr, 0));
    }

    int64_t remove() override
    {
        return affected(
            PQexecParams(conn_.get(), "DELETE FROM ATable WHERE ID > 0", 0, nullptr, nullptr, nullptr, nullptr, 0));
    }

    int64_t query(const std::string& sql, const std::vector<int>& params, int passes, bool generic) override
    {
        PGconn* conn = conn_.get();
        check(PQprepare(conn, "raw_select", sql.c_str(), int(params.size()), nullptr));
        std::vector<std::string> paramTexts;
        std::vector<const char*> paramValues;
        for (int v : params)
            paramTexts.push_back(std::to_string(v));
        for (const std::string& t : paramTexts)
            paramValues.push_back(t.c_str());
        std::vector<Column> row;
        std::vector<Oid> types;
        int64_t rows = 0;
        std::string failure;
        for (int p = 0; p < passes && failure.empty(); ++p) {
            rows = 0;
            if (!PQsendQueryPrepared(conn, "raw_select", int(params.size()), paramValues.data(), nullptr, nullptr, 0))
                fail();
            PQsetSingleRowMode(conn);
            while (const db::pg::ResultHandle result{PQgetResult(conn)}) {
                const PGresult* res = result.get();
                const ExecStatusType status = PQresultStatus(res);
                if (status == PGRES_SINGLE_TUPLE && failure.empty()) {
                    if (types.empty()) {
                        const int cols = PQnfields(res);
                        for (int c = 0; c < cols; ++c)
                            types.push_back(PQftype(res, c));
                        row.resize(size_t(cols));
                    }
                    const int cols = int(types.size());
                    try {
                        for (int c = 0; c < cols; ++c)
                            readValue(res, c, types[size_t(c)], row[size_t(c)], generic);
                    } catch (const std::exception& e) {
                        failure = e.what(); // the rest of the result is read off the connection first
                    }
                    ++rows;
                } else if (status != PGRES_TUPLES_OK && status != PGRES_SINGLE_TUPLE && failure.empty()) {
                    failure = PQresultErrorMessage(res);
                }
            }
        }
        exec("DEALLOCATE raw_select");
        if (!failure.empty())
            throw std::runtime_error(failure);
        return rows;
    }

private:
    // One column's value of the row in hand, decoded; a date-time's text and value are kept, so that the
    // same text read again is not parsed again (the driver does the same).
    struct Column {
        int64_t integer = 0;
        double number = 0;
        std::string text;
        std::string dateText;
        int64_t day = 0;
        int msecs = 0;
        bool dateValid = false;
    };

    static void readValue(const PGresult* res, int c, Oid type, Column& col, bool generic)
    {
        // Only an empty value can be a null (libpq gives a null as an empty text), as the driver reads it.
        const size_t n = size_t(PQgetlength(res, 0, c));
        if (n == 0 && PQgetisnull(res, 0, c)) {
            if (generic) {
                QVariant v;
                (void)v;
            }
            return;
        }
        const char* s = PQgetvalue(res, 0, c);
        switch (type) {
        case 20:
        case 21:
        case 23: // int8, int2, int4
            db::parsePgInt(s, n, col.integer);
            if (generic) {
                const QVariant v = qlonglong(col.integer);
                (void)v;
            }
            return;
        case 700:
        case 701:
        case 1700: { // float4, float8, numeric
            std::from_chars(s, s + n, col.number);
            if (generic) {
                const QVariant v = col.number;
                (void)v;
            }
            return;
        }
        case 1082:
        case 1114: { // date, timestamp
            if (col.dateText.size() != n || std::memcmp(col.dateText.data(), s, n) != 0) {
                col.dateText.assign(s, n);
                col.dateValid = db::parseDateTimeText(s, n, col.day, col.msecs);
            }
            if (generic && col.dateValid) {
                QVariant v(QDateTime(QDate::fromJulianDay(col.day), QTime::fromMSecsSinceStartOfDay(col.msecs)));
                (void)v;
            } else if (generic) {
                QVariant v(QString::fromUtf8(s, qsizetype(n)));
                (void)v;
            }
            return;
        }
        case 25:
        case 1042:
        case 1043: // text, char, varchar
            col.text.assign(s, n);
            if (generic) {
                QVariant v(QString::fromUtf8(s, qsizetype(n)));
                (void)v;
            }
            return;
        default:
            throw std::runtime_error("raw postgres: column " + std::string(PQfname(res, c)) + " is of type oid "
                                     + std::to_string(type) + ", which this side does not read");
        }
    }

    // The rows a statement's result affected; raises with the server's message when it failed. The result
    // is cleared either way.
    static int64_t affected(PGresult* raw)
    {
        const db::pg::ResultHandle res = checked(raw);
        return std::atoll(PQcmdTuples(res.get()));
    }

    // Raises with the server's message when the statement failed; the result is cleared either way.
    static void check(PGresult* raw) { checked(raw); }

    static db::pg::ResultHandle checked(PGresult* raw)
    {
        db::pg::ResultHandle res(raw);
        const ExecStatusType s = PQresultStatus(res.get());
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
            throw std::runtime_error(PQresultErrorMessage(res.get()));
        return res;
    }

    db::pg::ConnectionHandle connect() { return ConnectRawPostgres(*server_); }

    [[noreturn]] void fail() { throw std::runtime_error(PQerrorMessage(conn_.get())); }

    std::shared_ptr<db::PgLocalServer> server_;
    db::pg::ConnectionHandle conn_;
    db::pg::ConnectionHandle loader_;
};

} // namespace

void PrintPostgresConnectTimes()
{
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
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

db::pg::ConnectionHandle ConnectRawPostgres(const db::PgLocalServer& server)
{
    const db::PgConnectionParams params = server.connectionParams();
    const db::PgKeywordArrays arrays(params);
    db::pg::ConnectionHandle conn(PQconnectdbParams(arrays.keys.data(), arrays.values.data(), 0));
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(conn.get()));
    PQsetNoticeProcessor(
        conn.get(), [](void*, const char*) {}, nullptr);
    return conn;
}

// The workbench side of the benchmark works in the PostgreSQL suites' folder, so the raw side connects to
// the same server.
std::unique_ptr<RawEngine> OpenRawPostgres(const QString&)
{
    return std::make_unique<RawPostgres>(PostgresTestFolder());
}
