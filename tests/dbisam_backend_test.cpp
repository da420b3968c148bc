// The DBISAM slot: its components, its transaction texts and its script execution.
#include "db/DatabaseError.h"
#include "db/sqlite/DBISAMComponents.h"
#include "engines/DbDBISAM.h"
#include "engines/EngineOperations.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The folder is changed between Close and Open, so the connection is made there and not in the
// directory a new back-end starts with. The caller owns the result. If Open throws, the exception
// passes through to the caller and the back-end is destroyed on the way out.
std::unique_ptr<TDBISAM> connected(const QString& folder)
{
    auto e = std::make_unique<TDBISAM>();
    e->Database->Close();
    e->Database->Directory = folder;
    e->Database->Open();
    return e;
}

TEST(DBISAMBackEnd, CreatesItsComponentsWithTheirNames)
{
    TDBISAM e;
    EXPECT_EQ(e.Name, QStringLiteral("DBISAM"));
    EXPECT_EQ(e.EngineName, QStringLiteral("DBISAM"));
    EXPECT_EQ(e.EngineVersion, QStringLiteral("V2.05"));
    EXPECT_EQ(e.Session->Name, QStringLiteral("DBISAMSession"));
    EXPECT_EQ(e.Database->Name, QStringLiteral("DBISAMDatabase"));
    EXPECT_EQ(e.Database->DatabaseName, QStringLiteral("DBISAM"));
    EXPECT_EQ(e.Database->SessionName(), e.Session->SessionName());
    EXPECT_EQ(e.MainQuery->Name, QStringLiteral("DBISAMQuery"));
    EXPECT_EQ(e.LookupQuery->Name, QStringLiteral("DBISAMLookupQuery"));
    EXPECT_TRUE(e.MainQuery->RequestLive);
    EXPECT_TRUE(e.LookupQuery->RequestLive);
    EXPECT_EQ(e.MainQuery->DatabaseName, QStringLiteral("DBISAM"));
    EXPECT_TRUE(e.Session->SessionName().startsWith(QStringLiteral("DBISAMSession_")));
    EXPECT_FALSE(e.Session->AutoSessionName);
}

TEST(DBISAMBackEnd, SessionNamesDifferEvenWithinOneMillisecond)
{
    // Back-ends made one right after the other must never share a session: each would find the other's
    // database by it.
    QSet<QString> names;
    // A set drops duplicates, so two equal names among the thousand would leave fewer than 1000
    // entries.
    for (int i = 0; i < 1000; ++i)
        names.insert(TDBISAM::UniqueSessionName());
    EXPECT_EQ(names.size(), 1000);
    // The name begins with the day and the milliseconds: the day number of 1 January 2001 counted from
    // 1 January of the year 1 (that day being day 1) is 730486.
    const QString first = *names.begin();
    // Skips the 14 characters of "DBISAMSession_" and reads up to the next underscore. Day 730486
    // followed by four digits is at least 7304860000, which is above the limit. Text that is not a
    // number converts to 0 and fails as well.
    EXPECT_TRUE(first.mid(14).section(u'_', 0, 0).toLongLong() > 7300000000LL) << first.toStdString();
}

TEST(DBISAMBackEnd, TransactionTexts)
{
    TempFolder dir;
    auto e = connected(dir.path());
    TEngineOperations ops;
    ops.CurrentEngine = e.get();
    try {
        // No transaction has been started yet, so this must throw; the ADD_FAILURE after it is
        // reached only when it does not.
        ops.CommitBenchTransaction();
        ADD_FAILURE();
    } catch (const EDatabaseError& err) {
        EXPECT_EQ(err.Message, QStringLiteral("Database DBISAM has no active transaction."));
    }
    ops.StartBenchTransaction();
    try {
        // The refused second start must leave the first transaction open, since the rollback below
        // still has to succeed.
        ops.StartBenchTransaction();
        ADD_FAILURE();
    } catch (const EDatabaseError& err) {
        EXPECT_EQ(err.Message, QStringLiteral("Database DBISAM already has an active transaction."));
    }
    ops.RollbackBenchTransaction();
    EXPECT_THROW(ops.RollbackBenchTransaction(), EDatabaseError);
}

TEST(DBISAMBackEnd, ScriptWithAFailingStatementAnsweredBothWays)
{
    TempFolder dir;
    auto e = connected(dir.path());
    TDBISAMQuery& q = *e->MainQuery;
    q.SetSQLText(QStringLiteral("CREATE TABLE T (A INTEGER)"));
    q.ExecSQL();
    // Five statements, of which the third fails. The last two share a line and the last holds a
    // semicolon inside quotes, so splitting by line or at each semicolon would change the counts
    // expected below.
    const QString script = QStringLiteral("INSERT INTO T VALUES (1);\r\nINSERT INTO T VALUES (2);\r\n"
                                          "INSERT INTO Missing VALUES (3);\r\n"
                                          "INSERT INTO T VALUES (4); INSERT INTO T VALUES ('a;b')");
    for (bool abort : {true, false}) {
        int errors = 0;
        q.OnScriptError = [&](TDBISAMQuery* sender, const Exception& err, bool& abortScript) {
            EXPECT_EQ(sender, &q);
            EXPECT_TRUE(err.Message.contains(QStringLiteral("Missing"))) << err.Message.toStdString();
            // The flag arrives already set, so a handler that leaves it alone stops the script.
            EXPECT_TRUE(abortScript);
            abortScript = abort;
            ++errors;
        };
        q.SQLScript.SetText(script);
        // The result counts the statements that succeeded: 2 before the failure when the script
        // stops there, 2 + 2 when it goes on.
        EXPECT_EQ(q.ExecScript(), abort ? 2 : 4);
        EXPECT_EQ(errors, 1);
    }
    // Both passes fill the same table, 2 + 4 = 6 rows, so stopping a script does not undo the
    // statements that ran before the failure.
    EXPECT_EQ(e->TableRecordCount(QStringLiteral("T")), 6);
}

TEST(DBISAMBackEnd, BadFoldersAndFilesRaiseEngineErrors)
{
    TempFolder dir;
    QFile blocker(dir.sub(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A plain file stands where the parent folder would have to be, so the directory cannot be
    // created.
    EXPECT_THROW(connected(dir.sub(QStringLiteral("file/sub"))), EDatabaseError);

    const QString junkFolder = dir.sub(QStringLiteral("junk"));
    connected(junkFolder).reset(); // creates the folder and its database file
    QFile junk(junkFolder + QStringLiteral("/tarnwick.sqlite3"));
    // The back-end that made the file is already destroyed here, so its contents are replaced
    // while no connection of this test holds it.
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    try {
        connected(junkFolder);
        ADD_FAILURE();
    } catch (const EDatabaseError& err) {
        EXPECT_TRUE(err.Message.contains(QStringLiteral("not a database"))) << err.Message.toStdString();
    }
}

TEST(DBISAMBackEnd, DestroyingTheBackEndClosesItsResults)
{
    TempFolder dir;
    auto e = connected(dir.path());
    e->MainQuery->SetSQLText(QStringLiteral("select 1 as X"));
    e->MainQuery->Open();
    EXPECT_TRUE(e->MainQuery->Active());
    // The query is left open on purpose: destroying the back-end has to close the result and the
    // connection without help from the caller.
    e.reset();
    auto again = connected(dir.path()); // the file is free again
    EXPECT_TRUE(again->Database->Connected());
}

} // namespace
