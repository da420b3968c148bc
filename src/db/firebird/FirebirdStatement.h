#pragma once
// A statement of the Firebird driver: the prepared statement, its input and output messages, and the
// cursor or single row of its current execution with the transaction that runs it.
#include "db/Driver.h"
#include "db/firebird/FirebirdHandles.h"
#include "db/firebird/FirebirdInput.h"
#include "db/firebird/FirebirdOutput.h"

namespace db {

class FirebirdConnection;

class FirebirdStatement final : public Statement, private fb::BlobReader {
public:
    FirebirdStatement(FirebirdConnection& conn, fb::Handle<Firebird::IStatement> stmt, const ParsedSql& sql);
    ~FirebirdStatement() override;

    int paramCount() const override { return int(input_.paramCount()); }
    using Statement::bind;
    void bind(int param, const Value& value) override;
    void execute() override;
    const std::vector<Column>& columns() const override { return output_.columns(); }
    bool fetch(RowSink& sink) override;
    int64_t rowsAffected() const override;
    void reset() override { finish(true); }

    // The connection goes: everything of the engine is released, the statement raises from then on.
    void orphan();
    Firebird::ITransaction* cursorTransaction() const { return cursorTx_; }
    // Ends the current execution; commits a transaction of its own when asked (never raises).
    void finish(bool commit);

private:
    Firebird::CheckStatusWrapper& status() const;
    FirebirdConnection& conn() const
    {
        if (!conn_)
            raiseConnectionClosed();
        return *conn_;
    }
    void describe(const ParsedSql& sql);
    // Opens the cursor again in a write transaction of its own and fetches its first row (a fetch's result).
    int reopenToWrite();
    void readBlob(const ISC_QUAD& id, std::string& out) override;

    FirebirdConnection* conn_;
    fb::Handle<Firebird::IStatement> stmt_;
    unsigned type_ = 0;
    bool hasCursor_ = false;
    fb::InputMessage input_;
    fb::OutputMessage output_;

    fb::Handle<Firebird::IResultSet> cursor_;
    Firebird::ITransaction* cursorTx_ = nullptr; // the transaction the cursor or pending row runs in
    fb::Handle<Firebird::ITransaction> ownTx_;   // set when that transaction is the statement's own
    bool pendingRow_ = false;                    // a statement without cursor returned one row
    // The cursor is a SELECT's in a read-only transaction of its own, and has not yet handed a row over:
    // a selectable procedure that writes fails at its first fetch, and is then opened again to write.
    bool mayReopenToWrite_ = false;
    // The count of a statement run in the caller's transaction is asked of the engine only when someone
    // wants it (a live result's inserts never do): until the statement runs again it stays available.
    mutable int64_t affected_ = 0;
    mutable bool affectedPending_ = false;
};

} // namespace db
