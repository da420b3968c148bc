#include "db/sqlite/SqliteDriver.h"

#include "db/DatabaseError.h"
#include "db/DateTimeText.h"
#include "db/Values.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

namespace db {

namespace {

FieldType typeFromDeclaration(const char* decl)
{
    if (!decl)
        return FieldType::Unknown;
    const QByteArray d = QByteArray(decl).toUpper();
    if (d.contains("INT"))
        return FieldType::Integer;
    if (d.contains("DATE") || d.contains("TIME"))
        return FieldType::DateTime;
    if (d.contains("CHAR") || d.contains("TEXT") || d.contains("CLOB"))
        return FieldType::Text;
    if (d.contains("REAL") || d.contains("FLOA") || d.contains("DOUB") || d.contains("NUMERIC")
        || d.contains("DECIMAL"))
        return FieldType::Float;
    if (d.contains("BLOB"))
        return FieldType::Blob;
    return FieldType::Unknown;
}

class SqliteStatement final : public Statement {
public:
    SqliteStatement(SqliteConnection& conn, sqlite3_stmt* stmt, int params)
        : conn_(conn), stmt_(stmt), params_(params)
    {
        if (!stmt_)
            return;
        const int n = sqlite3_column_count(stmt_);
        for (int i = 0; i < n; ++i) {
            Column c;
            c.name = QString::fromUtf8(sqlite3_column_name(stmt_, i));
            c.type = typeFromDeclaration(sqlite3_column_decltype(stmt_, i));
            c.baseTable = QString::fromUtf8(sqlite3_column_table_name(stmt_, i));
            c.baseColumn = QString::fromUtf8(sqlite3_column_origin_name(stmt_, i));
            columns_.push_back(std::move(c));
        }
    }
    ~SqliteStatement() override { sqlite3_finalize(stmt_); }

    int paramCount() const override { return params_; }

    void bind(int param, const QVariant& v) override
    {
        if (!stmt_)
            return;
        const int at = param + 1;
        int rc;
        if (db::isNullValue(v)) {
            rc = sqlite3_bind_null(stmt_, at);
        } else {
            switch (db::valueType(v)) {
            case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::Bool:
                rc = sqlite3_bind_int64(stmt_, at, v.toLongLong());
                break;
            case QMetaType::Double: case QMetaType::Float: rc = sqlite3_bind_double(stmt_, at, v.toDouble()); break;
            case QMetaType::QDateTime: {
                const std::string_view t = dateTexts_.of(*static_cast<const QDateTime*>(v.constData()));
                rc = sqlite3_bind_text(stmt_, at, t.data(), int(t.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(stmt_, at, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QString: {
                // The text stays with the statement until the next bind of the parameter. The same
                // string bound again (it shares its characters with the one held) is not encoded again.
                const QString& text = *static_cast<const QString*>(v.constData());
                QString& held = heldTexts_[size_t(param)];
                QByteArray& b = texts_[size_t(param)];
                if (held.isNull() || held.constData() != text.constData() || held.size() != text.size()) {
                    held = text;
                    b = text.toUtf8();
                }
                rc = sqlite3_bind_text(stmt_, at, b.constData(), int(b.size()), SQLITE_STATIC);
                break;
            }
            default: {
                const QByteArray b = v.toString().toUtf8();
                rc = sqlite3_bind_text(stmt_, at, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK)
            conn_.raise();
    }

    void execute() override
    {
        changes_ = 0;
        hasRow_ = false;
        if (!stmt_)
            return;
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) {
            hasRow_ = true;
        } else if (rc == SQLITE_DONE) {
            if (columns_.empty())
                changes_ = sqlite3_changes64(conn_.handle());
        } else {
            raiseStep();
        }
    }

    const std::vector<Column>& columns() const override { return columns_; }

    bool fetch(RowSink& sink) override
    {
        if (!hasRow_)
            return false;
        const int n = int(columns_.size());
        sink.beginRow();
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(stmt_, i)) {
            case SQLITE_INTEGER: sink.putInt(sqlite3_column_int64(stmt_, i)); break;
            case SQLITE_FLOAT: sink.putFloat(sqlite3_column_double(stmt_, i)); break;
            case SQLITE_TEXT: {
                const char* s = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
                const size_t n = size_t(sqlite3_column_bytes(stmt_, i));
                int64_t jd;
                int ms;
                if (columns_[size_t(i)].type == FieldType::DateTime && parseSqliteDateTime(s, n, jd, ms))
                    sink.putDateTime(jd, ms);
                else
                    sink.putText(s, n);
                break;
            }
            case SQLITE_BLOB: {
                const char* s = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
                sink.putBlob(s, size_t(sqlite3_column_bytes(stmt_, i)));
                break;
            }
            default: sink.putNull();
            }
        }
        sink.endRow();
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_DONE)
            hasRow_ = false;
        else if (rc != SQLITE_ROW)
            raiseStep();
        return true;
    }

    int64_t rowsAffected() const override { return changes_; }

    void reset() override
    {
        hasRow_ = false;
        if (stmt_)
            sqlite3_reset(stmt_);
    }

private:
    [[noreturn]] void raiseStep()
    {
        hasRow_ = false;
        const QString msg = QString::fromUtf8(sqlite3_errmsg(conn_.handle()));
        sqlite3_reset(stmt_);
        throw EDatabaseError(msg);
    }

    SqliteConnection& conn_;
    sqlite3_stmt* stmt_;
    int params_;
    std::vector<Column> columns_;
    std::vector<QByteArray> texts_ = std::vector<QByteArray>(size_t(params_));
    std::vector<QString> heldTexts_ = std::vector<QString>(size_t(params_)); // what texts_ was made from
    DateTimeText dateTexts_;
    bool hasRow_ = false;
    int64_t changes_ = 0;
};

} // namespace

bool parseSqliteDateTime(const char* s, size_t n, int64_t& julianDay, int& msecOfDay)
{
    auto digits = [s](size_t at, size_t count, int& out) {
        out = 0;
        for (size_t i = at; i < at + count; ++i) {
            if (s[i] < '0' || s[i] > '9')
                return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    };
    int y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
    if (n < 10 || s[4] != '-' || s[7] != '-' || !digits(0, 4, y) || !digits(5, 2, mo) || !digits(8, 2, d))
        return false;
    if (n >= 16) {
        if ((s[10] != ' ' && s[10] != 'T') || s[13] != ':' || !digits(11, 2, h) || !digits(14, 2, mi))
            return false;
        if (n >= 19 && (s[16] != ':' || !digits(17, 2, sec)))
            return false;
        if (n >= 23 && (s[19] != '.' || !digits(20, 3, ms)))
            return false;
    }
    const QDate date(y, mo, d);
    if (!date.isValid() || h > 23 || mi > 59 || sec > 59)
        return false;
    julianDay = date.toJulianDay();
    msecOfDay = ((h * 60 + mi) * 60 + sec) * 1000 + ms;
    return true;
}

SqliteConnection::SqliteConnection(const QString& folder)
{
    if (folder.isEmpty())
        throw EDatabaseError(QStringLiteral("No database folder is given."));
    if (!QDir().mkpath(folder))
        throw EDatabaseError(QStringLiteral("The database folder %1 cannot be created.").arg(folder));
    const QString path = QDir(folder).filePath(fileName());
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
        sqlite3_close(db_);
        db_ = nullptr;
        throw EDatabaseError(QStringLiteral("%1: %2").arg(path, msg));
    }
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_extended_result_codes(db_, 0);
    // Reading the schema proves the file is a database.
    if (sqlite3_exec(db_, "PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const QString msg = QStringLiteral("%1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db_)));
        sqlite3_close(db_);
        db_ = nullptr;
        throw EDatabaseError(msg);
    }
}

SqliteConnection::~SqliteConnection() { sqlite3_close_v2(db_); }

void SqliteConnection::raise() const { throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(db_))); }

std::unique_ptr<Statement> SqliteConnection::prepare(const ParsedSql& sql)
{
    const QByteArray text = sql.rewrite([](int, int p) { return QStringLiteral("?%1").arg(p + 1); }).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    // The length counts the closing NUL the array always has: SQLite then reads the text in place.
    if (sqlite3_prepare_v3(db_, text.constData(), int(text.size()) + 1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr)
        != SQLITE_OK)
        raise();
    return std::make_unique<SqliteStatement>(*this, stmt, int(sql.names.size()));
}

void SqliteConnection::exec(const char* sql)
{
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        raise();
}

void SqliteConnection::begin() { exec("BEGIN"); }
void SqliteConnection::commit() { exec("COMMIT"); }
void SqliteConnection::rollback() { exec("ROLLBACK"); }
bool SqliteConnection::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

QStringList SqliteConnection::primaryKey(const QString& table)
{
    sqlite3_stmt* stmt = nullptr;
    QStringList key;
    if (sqlite3_prepare_v2(db_, "SELECT name FROM pragma_table_info(?1) WHERE pk > 0 ORDER BY pk", -1, &stmt,
                           nullptr) != SQLITE_OK)
        raise();
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        key << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return key;
}

bool SqliteConnection::keyIsRowId(const QString& table, const QStringList& key)
{
    if (key.size() != 1)
        return false;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT upper(type) FROM pragma_table_info(?1) WHERE pk = 1", -1, &stmt, nullptr)
        != SQLITE_OK)
        raise();
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    bool rowId = false;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        rowId = qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "INTEGER") == 0;
    sqlite3_finalize(stmt);
    return rowId;
}

int64_t SqliteConnection::lastInsertId() { return sqlite3_last_insert_rowid(db_); }

QString SqliteConnection::engineDescription() { return QStringLiteral("SQLite %1").arg(sqlite3_libversion()); }

QStringList SqliteConnection::splitScript(const QString& script)
{
    // The engine's own rule for where a statement ends (that of sqlite3_complete), followed in one pass: a
    // semicolon ends a statement outside quotes and comments, and inside CREATE TRIGGER only after END.
    enum Token { Semi, Space, Other, Explain, Create, Temp, Trigger, End };
    static const unsigned char next[8][8] = {
        // Semi Space Other Explain Create Temp Trigger End
        {1, 0, 2, 3, 4, 2, 2, 2}, // before the first token
        {1, 1, 2, 3, 4, 2, 2, 2}, // after a complete statement
        {1, 2, 2, 2, 2, 2, 2, 2}, // inside a statement
        {1, 3, 3, 2, 4, 2, 2, 2}, // after EXPLAIN
        {1, 4, 2, 2, 2, 4, 5, 2}, // after CREATE (TEMP)
        {6, 5, 5, 5, 5, 5, 5, 5}, // inside CREATE TRIGGER
        {6, 6, 5, 5, 5, 5, 5, 7}, // after a semicolon inside it
        {1, 7, 5, 5, 5, 5, 5, 5}, // after its END
    };
    const auto isIdChar = [](QChar c) {
        return c.unicode() >= 0x80 || c.isLetterOrNumber() || c == u'_' || c == u'$';
    };
    QStringList out;
    const int n = int(script.size());
    int state = 0;
    int start = 0;
    int i = 0;
    while (i < n) {
        const QChar c = script[i];
        Token token = Other;
        if (c == u';') {
            token = Semi;
            ++i;
        } else if (c == u' ' || c == u'\r' || c == u'\t' || c == u'\n' || c == u'\f') {
            token = Space;
            ++i;
        } else if (c == u'/' && i + 1 < n && script[i + 1] == u'*') {
            const int end = int(script.indexOf(QLatin1String("*/"), i + 2));
            if (end < 0)
                break; // the rest is one unfinished statement
            token = Space;
            i = end + 2;
        } else if (c == u'-' && i + 1 < n && script[i + 1] == u'-') {
            const int end = int(script.indexOf(u'\n', i + 2));
            token = Space;
            i = end < 0 ? n : end + 1;
        } else if (c == u'[' || c == u'`' || c == u'"' || c == u'\'') {
            const int end = int(script.indexOf(c == u'[' ? QChar(u']') : c, i + 1));
            if (end < 0)
                break;
            i = end + 1;
        } else if (isIdChar(c)) {
            const int begin = i;
            while (i < n && isIdChar(script[i]))
                ++i;
            const QStringView word = QStringView(script).mid(begin, i - begin);
            const auto is = [&word](const char* keyword) { return word.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0; };
            if (is("create"))
                token = Create;
            else if (is("temp") || is("temporary"))
                token = Temp;
            else if (is("trigger"))
                token = Trigger;
            else if (is("end"))
                token = End;
            else if (is("explain"))
                token = Explain;
        } else {
            ++i;
        }
        state = next[state][token];
        if (token == Semi && state == 1) {
            const QString stmt = script.mid(start, i - start).trimmed();
            if (stmt != QLatin1String(";"))
                out << stmt;
            start = i;
        }
    }
    const QString rest = script.mid(start).trimmed();
    if (!rest.isEmpty())
        out << rest;
    return out;
}

} // namespace db
