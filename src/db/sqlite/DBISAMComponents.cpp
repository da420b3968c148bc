/*
 * Puts a database component and a script runner on top of the SQLite driver. OpenConnection()
 * makes the connection from Directory, and the transaction calls check the state before handing
 * over to the base class. ExecScript() uses the database's own connection, so a script runs inside
 * whatever transaction is open on it.
 */
#include "db/sqlite/DBISAMComponents.h"

#include "db/DatabaseError.h"
#include "db/sqlite/SqliteDriver.h"

TDBISAMDatabase::~TDBISAMDatabase()
{
    CloseConnection();
    TSessionBase::UnregisterDatabase(this);
}

void TDBISAMDatabase::SetSessionName(const QString& name)
{
    sessionName_ = name;
    TSessionBase::RegisterDatabase(name, this);
}

std::unique_ptr<db::Connection> TDBISAMDatabase::OpenConnection()
{
    return std::make_unique<db::SqliteConnection>(Directory);
}

void TDBISAMDatabase::StartTransaction()
{
    if (InTransaction())
        throw EDatabaseError(QStringLiteral("Database %1 already has an active transaction.").arg(DatabaseName));
    TCustomDatabase::StartTransaction();
}

void TDBISAMDatabase::Commit()
{
    if (!InTransaction())
        throw EDatabaseError(QStringLiteral("Database %1 has no active transaction.").arg(DatabaseName));
    TCustomDatabase::Commit();
}

void TDBISAMDatabase::Rollback()
{
    if (!InTransaction())
        throw EDatabaseError(QStringLiteral("Database %1 has no active transaction.").arg(DatabaseName));
    TCustomDatabase::Rollback();
}

int TDBISAMQuery::ExecScript()
{
    Close();
    db::Connection& conn = Database().Connection();
    int total = 0;
    for (const QString& text : db::SqliteConnection::splitScript(SQLScript.Text())) {
        try {
            // Prepared only when its turn comes, so a statement can use a table that an earlier
            // one created.
            std::unique_ptr<db::Statement> st = conn.prepare(db::parseSql(text, db::SqlDialect::Sqlite));
            st->execute();
            total += int(st->rowsAffected());
            st->reset();
        } catch (const EDatabaseError& e) {
            // With no handler the flag stays true and the first failure ends the script; what ran
            // before it is not undone here.
            bool abortScript = true;
            if (OnScriptError)
                OnScriptError(this, e, abortScript);
            if (abortScript)
                break;
        }
    }
    return total;
}
