#include "db/firebird/FirebirdDriver.h"

#include "db/DatabaseError.h"
#include "db/firebird/FirebirdApi.h"
#include "db/firebird/FirebirdStatement.h"

#include <QDir>
#include <QFileInfo>
#include <ibase.h>

using namespace Firebird;

namespace db {

namespace {

constexpr unsigned kLockTimeoutSeconds = 10;

// Collects the text values of one column (catalogue look-ups).
class TextSink final : public RowSink {
public:
    QStringList values;
    void beginRow() override {}
    void putNull() override { values << QString(); }
    void putInt(int64_t v) override { values << QString::number(v); }
    void putFloat(double v) override { values << QString::number(v); }
    void putText(const char* s, size_t n) override { values << QString::fromUtf8(s, qsizetype(n)).trimmed(); }
    void putBlob(const char* s, size_t n) override { putText(s, n); }
    void putDateTime(int64_t, int) override { values << QString(); }
    void endRow() override {}
};

} // namespace

FirebirdConnection::FirebirdConnection(const QString& folder)
{
    if (folder.isEmpty())
        throw EDatabaseError(QStringLiteral("No database folder is given."));
    if (!QDir().mkpath(folder))
        throw EDatabaseError(QStringLiteral("The database folder %1 cannot be created.").arg(folder));
    IMaster* master = fb::master();
    status_ = std::make_unique<fb::Status>();
    CheckStatusWrapper& st = **status_;
    IUtil* util = master->getUtilInterface();

    auto build = [&](unsigned kind, const std::vector<std::pair<unsigned char, int>>& items) {
        const fb::Disposable<IXpbBuilder> b(util->getXpbBuilder(&st, kind, nullptr, 0));
        for (const auto& [tag, value] : items) {
            if (value < 0)
                b->insertTag(&st, tag);
            else
                b->insertInt(&st, tag, value);
        }
        const unsigned char* data = b->getBuffer(&st);
        return std::vector<unsigned char>(data, data + b->getBufferLength(&st));
    };
    const int timeout = int(kLockTimeoutSeconds);
    readCommittedTpb_ = build(IXpbBuilder::TPB, {{isc_tpb_write, -1},
                                                 {isc_tpb_read_committed, -1},
                                                 {isc_tpb_rec_version, -1},
                                                 {isc_tpb_wait, -1},
                                                 {isc_tpb_lock_timeout, timeout}});
    snapshotTpb_ =
        build(IXpbBuilder::TPB,
              {{isc_tpb_write, -1}, {isc_tpb_concurrency, -1}, {isc_tpb_wait, -1}, {isc_tpb_lock_timeout, timeout}});
    readOnlyTpb_ =
        build(IXpbBuilder::TPB, {{isc_tpb_read, -1}, {isc_tpb_read_committed, -1}, {isc_tpb_rec_version, -1}});

    const QString path = QDir(folder).filePath(fileName());
    const bool exists = QFileInfo::exists(path);
    const fb::Disposable<IXpbBuilder> dpb(fb::embeddedDpb(st, !exists));
    if (fb::failed(st))
        fb::raise(&st);
    const fb::Ref<IProvider> provider(master->getDispatcher());
    const QByteArray file = QFile::encodeName(path);
    IAttachment* att =
        exists ? provider->attachDatabase(&st, file.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st))
               : provider->createDatabase(&st, file.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    if (fb::failed(st))
        fb::raise(&st);
    att_.reset(att);
}

FirebirdConnection::~FirebirdConnection()
{
    // The statements let go first; the open transaction is rolled back and the attachment detached by
    // their owners.
    statements_.orphanAll();
}

QString FirebirdConnection::libraryVersion()
{
    // e.g. "LI-V6.3.11.33637 Firebird 3.0": a build tag whose first two numbers are those of the older
    // product line the client keeps for compatibility, then the name with the major and minor version. The
    // full version takes the name's major and minor and the tag's release and build: "Firebird 3.0.11.33637".
    char text[256] = {};
    isc_get_client_version(text);
    const QString version = QString::fromLatin1(text).trimmed();
    const int space = version.indexOf(u' ');
    if (space < 0)
        return version;
    const QString tag = version.left(space), name = version.mid(space + 1);
    const int v = tag.indexOf(QLatin1String("-V"));
    const QStringList tagNumbers = v < 0 ? QStringList() : tag.mid(v + 2).split(u'.');
    const int lastSpace = name.lastIndexOf(u' ');
    const QStringList nameNumbers = lastSpace < 0 ? QStringList() : name.mid(lastSpace + 1).split(u'.');
    if (tagNumbers.size() < 3 || nameNumbers.size() != 2)
        return name;
    return QStringLiteral("%1 %2").arg(name.left(lastSpace), (nameNumbers + tagNumbers.mid(2)).join(u'.'));
}

FirebirdConnection::Transaction FirebirdConnection::start(const std::vector<unsigned char>& tpb)
{
    CheckStatusWrapper& st = **status_;
    Transaction tx(att_->startTransaction(&st, unsigned(tpb.size()), tpb.data()));
    if (fb::failed(st)) {
        tx.release(); // nothing was started
        fb::raise(&st);
    }
    return tx;
}

FirebirdConnection::Transaction FirebirdConnection::startOwn(bool readOnly)
{
    return start(readOnly ? readOnlyTpb_ : readCommittedTpb_);
}

void FirebirdConnection::endOwn(Transaction tx, bool commit)
{
    if (!commit)
        return; // its owner rolls it back
    CheckStatusWrapper& st = **status_;
    tx->commit(&st);
    if (fb::failed(st))
        fb::raise(&st); // its owner rolls it back
    tx.release();       // committed, and let go with it
}

void FirebirdConnection::closeCursorsOf(ITransaction* tx)
{
    for (FirebirdStatement* s : statements_.all())
        if (s->cursorTransaction() == tx)
            s->finish(false);
}

std::unique_ptr<Statement> FirebirdConnection::prepare(const ParsedSql& sql)
{
    const QByteArray text = sql.rewrite([](int, int) { return QStringLiteral("?"); }).toUtf8();
    CheckStatusWrapper& st = **status_;
    Transaction own = tx_ ? nullptr : startOwn(true);
    fb::Handle<IStatement> stmt(att_->prepare(&st, tx_ ? tx_.get() : own.get(), unsigned(text.size()), text.constData(),
                                              3, IStatement::PREPARE_PREFETCH_METADATA));
    if (fb::failed(st)) {
        stmt.release(); // nothing was prepared
        const QString msg = fb::statusText(&st);
        endOwn(std::move(own), false);
        throw EDatabaseError(msg);
    }
    if (own)
        endOwn(std::move(own), true);
    return std::make_unique<FirebirdStatement>(*this, std::move(stmt), sql);
}

void FirebirdConnection::begin(Isolation isolation)
{
    if (tx_)
        throw EDatabaseError(QStringLiteral("A transaction is already active."));
    tx_ = start(isolation == Isolation::Snapshot ? snapshotTpb_ : readCommittedTpb_);
}

void FirebirdConnection::commit()
{
    if (!tx_)
        throw EDatabaseError(QStringLiteral("No transaction is active."));
    closeCursorsOf(tx_.get());
    CheckStatusWrapper& st = **status_;
    tx_->commit(&st);
    if (fb::failed(st))
        fb::raise(&st); // the transaction stays open: it can still be rolled back
    tx_.release();      // committed, and let go with it
}

void FirebirdConnection::rollback()
{
    if (!tx_)
        throw EDatabaseError(QStringLiteral("No transaction is active."));
    closeCursorsOf(tx_.get());
    CheckStatusWrapper& st = **status_;
    Transaction tx = std::move(tx_);
    tx->rollback(&st);
    if (fb::failed(st)) {
        const QString msg = fb::statusText(&st);
        tx.release()->release(); // the handle is let go; trying again would fail again
        throw EDatabaseError(msg);
    }
    tx.release(); // rolled back, and let go with it
}

// The cancel calls take a status of their own: the connection's status belongs to the thread using it.
void FirebirdConnection::interrupt()
{
    fb::Status st;
    att_->cancelOperation(st.get(), fb_cancel_raise);
}

// Disabling cancellation drops a request that is still pending; enabling it again restores the default.
void FirebirdConnection::clearInterrupt()
{
    fb::Status st;
    att_->cancelOperation(st.get(), fb_cancel_disable);
    att_->cancelOperation(st.get(), fb_cancel_enable);
}

QStringList FirebirdConnection::texts(const QString& sql, const QStringList& params)
{
    std::unique_ptr<Statement> st = prepare(parseSql(sql, SqlDialect::Firebird));
    for (int i = 0; i < st->paramCount(); ++i)
        st->bind(i, params.value(i));
    TextSink sink;
    st->execute();
    while (st->fetch(sink)) {
    }
    st->reset();
    return sink.values;
}

QStringList FirebirdConnection::tableTexts(const QString& sql, const QString& table, const QStringList& more)
{
    // An unquoted name is stored in capitals; a quoted one as written.
    const QString upper = table.toUpper();
    QStringList found = texts(sql, QStringList{upper} + more);
    if (found.isEmpty() && table != upper)
        found = texts(sql, QStringList{table} + more);
    return found;
}

QStringList FirebirdConnection::primaryKey(const QString& table)
{
    static const QString sql =
        QStringLiteral("SELECT s.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS c JOIN RDB$INDEX_SEGMENTS s "
                       "ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME WHERE c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                       "AND c.RDB$RELATION_NAME = :t ORDER BY s.RDB$FIELD_POSITION");
    return tableTexts(sql, table, {});
}

QString FirebirdConnection::keyGenerator(const QString& table, const QString& column)
{
    // An identity column (always "by default" on this engine) takes values from a generator of its own.
    static const QString sql =
        QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :t "
                       "AND RDB$FIELD_NAME = :c AND RDB$IDENTITY_TYPE = 1 AND RDB$GENERATOR_NAME IS NOT NULL");
    return tableTexts(sql, table, {column}).value(0);
}

std::vector<int64_t> FirebirdConnection::takeKeys(const QString& generator, int count)
{
    // The engine steps a generator by any amount at once, outside every transaction: the block below
    // the value it returns is ours.
    QString quoted = generator;
    quoted.replace(u'"', QLatin1String("\"\""));
    const QStringList last =
        texts(QStringLiteral("SELECT GEN_ID(\"%1\", %2) FROM RDB$DATABASE").arg(quoted).arg(count), {});
    bool ok = false;
    const int64_t top = last.value(0).toLongLong(&ok);
    if (!ok)
        throw EDatabaseError(QStringLiteral("The generator %1 gave no value.").arg(generator));
    std::vector<int64_t> keys;
    keys.reserve(size_t(count));
    for (int64_t k = top - count + 1; k <= top; ++k)
        keys.push_back(k);
    return keys;
}

QString FirebirdConnection::engineDescription()
{
    const QStringList v =
        texts(QStringLiteral("SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') FROM rdb$database"), {});
    return QStringLiteral("Firebird %1 (embedded)").arg(v.value(0));
}

FirebirdConnection::DatabaseInfo FirebirdConnection::databaseInfo()
{
    const unsigned char items[] = {isc_info_page_size, isc_info_forced_writes, isc_info_num_buffers,
                                   isc_info_firebird_version, isc_info_end};
    unsigned char buffer[256] = {};
    att_->getInfo(status_->get(), sizeof items, items, sizeof buffer, buffer);
    if (fb::failed(**status_))
        fb::raise(status_->get());
    // Each item: its code, a two-byte length, the value in as many bytes (integers little-endian).
    DatabaseInfo info;
    for (size_t at = 0; at + 3 <= sizeof buffer && buffer[at] != isc_info_end;) {
        const unsigned char item = buffer[at];
        const size_t length = size_t(buffer[at + 1]) | size_t(buffer[at + 2]) << 8;
        if (item == isc_info_truncated || at + 3 + length > sizeof buffer)
            break;
        if (item == isc_info_firebird_version) {
            // A count of texts, each a length and its characters; the first is the implementation's, e.g.
            // "LI-V3.0.11.33703": the version is its first three numbers after the V.
            const unsigned char* p = buffer + at + 3;
            if (length >= 2 && p[1] + 2u <= length) {
                const QString text = QString::fromLatin1(reinterpret_cast<const char*>(p + 2), p[1]);
                const qsizetype v = text.indexOf(QLatin1String("-V"));
                if (v >= 0) {
                    const QStringList parts = text.mid(v + 2).section(u' ', 0, 0).split(u'.');
                    if (parts.size() >= 3)
                        info.version = parts.mid(0, 3).join(u'.');
                }
            }
            at += 3 + length;
            continue;
        }
        int value = 0;
        for (size_t i = 0; i < length && i < sizeof value; ++i)
            value |= int(buffer[at + 3 + i]) << (8 * i);
        if (item == isc_info_page_size)
            info.pageSize = value;
        else if (item == isc_info_forced_writes)
            info.forcedWrites = value != 0;
        else if (item == isc_info_num_buffers)
            info.pageBuffers = value;
        at += 3 + length;
    }
    return info;
}

} // namespace db
