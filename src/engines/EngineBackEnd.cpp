/*
 * Holds what the back-ends share: connecting under a folder lock, counting records, a default test
 * for several statements, unique session names and small queries read as text. Connect takes the
 * lock and leaves the work on the components to the derived ConnectFolder. QueryValue builds on
 * QueryRows, which prepares its own statement and lets fetch push the values into a TextRows sink.
 */
#include "engines/EngineBackEnd.h"

#include "db/DataSet.h"
#include "db/Database.h"
#include "rtl/Exceptions.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <atomic>

void TEngineBackEnd::Connect(const QString& folder)
{
    // Kept in a local until the connect succeeds: if ConnectFolder raises, the new lock goes with
    // the unwinding and folderLock_ is untouched.
    TFolderLock lock = TFolderLock::Take(folder);
    ConnectFolder(folder);
    folderLock_ = std::move(lock); // lets go of the folder used before
}

int TEngineBackEnd::TableRecordCount(const QString& tableName)
{
    // The count replaces the lookup query's SQL text; the main query is not touched.
    TDataSet* q = LookupDataSet();
    q->SetSQLText(QStringLiteral("select * from %1").arg(tableName));
    return q->CountRecords(); // the rows are read and counted, not held
}

bool TEngineBackEnd::HoldsSeveralStatements(const QString& text) const
{
    const qsizetype n = text.size();
    // Once set, the first character that is neither blank, comment nor semicolon proves a second
    // statement: "a; b" gives true, "a; -- b" and "a;;" give false. Comments are therefore tested
    // before this flag, and quotes after it, since a quote can begin a statement too.
    bool ended = false; // a semicolon has ended a statement
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
            const qsizetype end = text.indexOf(u'\n', i);
            i = end < 0 ? n : end + 1;
        } else if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u';') {
            ended = true;
            ++i;
        } else if (c.isSpace()) {
            ++i;
        } else if (ended) {
            return true;
        } else if (c == u'\'' || c == u'"') {
            const qsizetype end = text.indexOf(c, i + 1); // a doubled quote closes and opens again
            // An unclosed quote or comment runs to the end of the text, so semicolons inside it do
            // not count.
            i = end < 0 ? n : end + 1;
        } else {
            ++i;
        }
    }
    return false;
}

int TEngineBackEnd::ExecScript() { throw Exception(QStringLiteral("%1 does not run scripts").arg(Name)); }

QString MakeUniqueSessionName(const QString& prefix)
{
    // The day and the time alone repeat within a millisecond: the counter keeps every name of the process
    // apart.
    static std::atomic<quint64> made{0};
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 day = now.date().toJulianDay() - QDate(1, 1, 1).toJulianDay() + 1;
    const int msecs = now.time().msecsSinceStartOfDay();
    return QStringLiteral("%1_%2%3_%4").arg(prefix).arg(day).arg(msecs).arg(++made);
}

namespace {

// Collects the rows of a settings query as texts.
class TextRows : public db::RowSink {
public:
    std::vector<QStringList> rows;

    // Opens the row that the put calls append to; without it rows.back() would have no row, or the
    // wrong one.
    void beginRow() override { rows.emplace_back(); }
    void putNull() override { rows.back() << QString(); }
    void putInt(int64_t v) override { rows.back() << QString::number(v); }
    // Seventeen significant digits are enough to tell any two doubles apart.
    void putFloat(double v) override { rows.back() << QString::number(v, 'g', 17); }
    void putText(const char* utf8, size_t size) override { rows.back() << QString::fromUtf8(utf8, qsizetype(size)); }
    void putBlob(const char* data, size_t size) override
    {
        // Bytes may not be valid text, so each becomes two hex digits: a byte of 10 reads "0a".
        rows.back() << QString::fromLatin1(QByteArray(data, qsizetype(size)).toHex());
    }
    void putDateTime(int64_t julianDay, int msecOfDay) override
    {
        rows.back() << QDateTime(QDate::fromJulianDay(julianDay), QTime::fromMSecsSinceStartOfDay(msecOfDay))
                           .toString(Qt::ISODateWithMs);
    }
    void endRow() override {}
};

} // namespace

std::vector<QStringList> TEngineBackEnd::QueryRows(const QString& sql)
{
    std::unique_ptr<db::Statement> st = DatabaseComponent()->Connection().prepare(db::parseSql(sql));
    st->execute();
    TextRows sink;
    while (st->fetch(sink)) {
    }
    st->reset();
    // The rows are a member of the sink, not a local, so without the move they would be copied.
    return std::move(sink.rows);
}

QString TEngineBackEnd::QueryValue(const QString& sql)
{
    const std::vector<QStringList> rows = QueryRows(sql);
    // Both checks are needed before front(): there may be no row, or a row without columns.
    return rows.empty() || rows.front().isEmpty() ? QString() : rows.front().front();
}
