#include "db/firebird/FirebirdStatement.h"

#include "db/DatabaseError.h"
#include "db/firebird/FirebirdApi.h"
#include "db/firebird/FirebirdDriver.h"

using namespace Firebird;

namespace db {

FirebirdStatement::FirebirdStatement(FirebirdConnection& conn, fb::Handle<IStatement> stmt, const ParsedSql& sql)
    : conn_(&conn), stmt_(std::move(stmt))
{
    conn.statements_.add(this);
    try {
        describe(sql);
    } catch (...) {
        conn.statements_.remove(this);
        orphan();
        throw;
    }
}

FirebirdStatement::~FirebirdStatement()
{
    if (conn_)
        conn_->statements_.remove(this);
    // No one can ask for the count of the last execution any more: the engine is not asked for it (a round
    // of its own, as dear as a small statement, for every line of a script).
    affectedPending_ = false;
    orphan();
}

CheckStatusWrapper& FirebirdStatement::status() const { return **conn().status_; }

void FirebirdStatement::orphan()
{
    if (!conn_)
        return;
    (void)rowsAffected(); // the count of the last execution is kept
    finish(true);
    input_ = fb::InputMessage();
    output_.clear();
    stmt_.reset();
    conn_ = nullptr;
}

void FirebirdStatement::describe(const ParsedSql& sql)
{
    CheckStatusWrapper& st = status();
    // Every question put to the engine costs about as much as a small statement, and a script runs each
    // line once: plain DML and DDL skip the questions whose answers they cannot need.
    type_ = stmt_->getType(&st);
    if (fb::failed(st))
        fb::raise(&st);
    bool mayReturnRows = true;
    switch (type_) {
    case isc_info_sql_stmt_insert:
    case isc_info_sql_stmt_update:
    case isc_info_sql_stmt_delete:
    case isc_info_sql_stmt_ddl:
    case isc_info_sql_stmt_start_trans:
    case isc_info_sql_stmt_commit:
    case isc_info_sql_stmt_rollback:
    case isc_info_sql_stmt_savepoint:
    case isc_info_sql_stmt_set_generator:
        mayReturnRows = false; // a RETURNING clause makes a statement of the procedure type
        break;
    default:
        hasCursor_ = (stmt_->getFlags(&st) & IStatement::FLAG_HAS_CURSOR) != 0;
    }
    input_.setParamCount(sql.names.size());
    if (!sql.occurrences.empty() || sql.text.contains(u'?')) { // else no input message at all
        const fb::Ref<IMessageMetadata> described(stmt_->getInputMetadata(&st));
        if (fb::failed(st))
            fb::raise(&st);
        input_.describe(st, described.get(), sql);
    }
    if (!mayReturnRows)
        return;
    fb::Ref<IMessageMetadata> meta(stmt_->getOutputMetadata(&st));
    if (fb::failed(st))
        fb::raise(&st);
    output_.describe(st, std::move(meta));
}

void FirebirdStatement::bind(int param, const Value& value) { input_.bind(status(), param, value); }

void FirebirdStatement::finish(bool commit)
{
    pendingRow_ = false;
    mayReopenToWrite_ = false;
    if (!conn_)
        return;
    cursor_.reset();
    cursorTx_ = nullptr;
    if (ownTx_) {
        try {
            conn_->endOwn(std::move(ownTx_), commit);
        } catch (const EDatabaseError&) { // the execution is over either way
        }
    }
}

void FirebirdStatement::execute()
{
    FirebirdConnection& c = conn();
    finish(true);
    affected_ = 0;
    affectedPending_ = false;
    switch (type_) { // transaction statements act on the connection's transaction
    case isc_info_sql_stmt_start_trans:
        c.begin();
        return;
    case isc_info_sql_stmt_commit:
        c.commit();
        return;
    case isc_info_sql_stmt_rollback:
        c.rollback();
        return;
    default:
        break;
    }
    CheckStatusWrapper& st = status();
    // A SELECT outside an open transaction reads in a read-only transaction of its own: with the engine's
    // forced writes, a write transaction's start and commit each wait for a page written to the disk, which
    // cost a plain SELECT a hundred times its own work. Read-only, the transaction writes nothing.
    const bool reads = !c.tx_ && hasCursor_ && type_ == isc_info_sql_stmt_select;
    FirebirdConnection::Transaction own = c.tx_ ? nullptr : c.startOwn(reads);
    ITransaction* tx = own ? own.get() : c.tx_.get();
    IMessageMetadata* outMeta = output_.meta();
    if (hasCursor_) {
        fb::Handle<IResultSet> cursor(stmt_->openCursor(&st, tx, input_.meta(), input_.data(), outMeta, 0));
        if (fb::failed(st)) {
            cursor.release(); // nothing was opened
            EDatabaseError failure = fb::error(&st);
            if (own)
                c.endOwn(std::move(own), false);
            throw failure;
        }
        cursor_ = std::move(cursor);
        cursorTx_ = tx;
        ownTx_ = std::move(own);
        mayReopenToWrite_ = reads;
        return;
    }
    stmt_->execute(&st, tx, input_.meta(), input_.data(), outMeta, outMeta ? output_.data() : nullptr);
    if (fb::failed(st)) {
        EDatabaseError failure = fb::error(&st);
        if (own)
            c.endOwn(std::move(own), false);
        throw failure;
    }
    affectedPending_ = type_ == isc_info_sql_stmt_insert || type_ == isc_info_sql_stmt_update
                       || type_ == isc_info_sql_stmt_delete || type_ == isc_info_sql_stmt_exec_procedure;
    if (own) // counted before its own transaction ends
        (void)rowsAffected();
    pendingRow_ = outMeta != nullptr;
    if (own)
        c.endOwn(std::move(own), true); // the statement's own transaction ends with it; raises when the commit fails
}

int64_t FirebirdStatement::rowsAffected() const
{
    if (affectedPending_ && conn_) {
        affectedPending_ = false;
        CheckStatusWrapper& st = status();
        const ISC_UINT64 n = stmt_->getAffectedRecords(&st);
        affected_ = fb::failed(st) ? 0 : int64_t(n);
    }
    return affected_;
}

bool FirebirdStatement::fetch(RowSink& sink)
{
    if (pendingRow_) {
        pendingRow_ = false;
        output_.deliver(sink, *this);
        return true;
    }
    if (!cursor_)
        return false;
    CheckStatusWrapper& st = status();
    int rc = cursor_->fetchNext(&st, output_.data());
    if (rc == IStatus::RESULT_ERROR && mayReopenToWrite_ && st.getErrors()[1] == isc_read_only_trans)
        rc = reopenToWrite();
    mayReopenToWrite_ = false;
    if (rc == IStatus::RESULT_OK) {
        output_.deliver(sink, *this);
        return true;
    }
    if (rc == IStatus::RESULT_NO_DATA) {
        // The end of the result ends the execution; a transaction of its own is committed now.
        FirebirdConnection::Transaction own = std::move(ownTx_);
        finish(true);
        if (own)
            conn_->endOwn(std::move(own), true);
        return false;
    }
    EDatabaseError failure = fb::error(&st);
    finish(false);
    throw failure;
}

int FirebirdStatement::reopenToWrite()
{
    FirebirdConnection& c = conn();
    CheckStatusWrapper& st = status();
    // Nothing was handed over and the read-only transaction wrote nothing: it is rolled back and the
    // cursor opened again in a write transaction of its own, as any statement outside a transaction runs.
    cursor_.reset();
    c.endOwn(std::move(ownTx_), false);
    cursorTx_ = nullptr;
    FirebirdConnection::Transaction own = c.startOwn(false);
    fb::Handle<IResultSet> cursor(stmt_->openCursor(&st, own.get(), input_.meta(), input_.data(), output_.meta(), 0));
    if (fb::failed(st)) {
        cursor.release(); // nothing was opened
        return IStatus::RESULT_ERROR;
    }
    cursor_ = std::move(cursor);
    cursorTx_ = own.get();
    ownTx_ = std::move(own);
    return cursor_->fetchNext(&st, output_.data());
}

void FirebirdStatement::readBlob(const ISC_QUAD& id, std::string& out)
{
    FirebirdConnection& c = conn();
    CheckStatusWrapper& st = status();
    FirebirdConnection::Transaction own = cursorTx_ || c.tx_ ? nullptr : c.startOwn(true);
    ITransaction* tx = cursorTx_ ? cursorTx_ : c.tx_ ? c.tx_.get() : own.get();
    try {
        fb::readBlob(st, c.att_.get(), tx, id, out);
    } catch (const EDatabaseError&) {
        if (own)
            c.endOwn(std::move(own), false);
        throw;
    }
    if (own)
        c.endOwn(std::move(own), true);
}

} // namespace db
