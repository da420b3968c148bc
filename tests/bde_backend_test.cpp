// The BDE slot on Firebird embedded: its components, its transaction isolation, the driver's value
// conversions and statement life, bad folders and files, and Firebird's own tools on the database.
#include "db/DataSet.h"
#include "db/DataSource.h"
#include "db/DatabaseError.h"
#include "db/firebird/BDEComponents.h"
#include "db/firebird/FirebirdApi.h"
#include "db/firebird/FirebirdDriver.h"
#include "engines/DbPdox.h"
#include "engines/EngineOperations.h"
#include "rtl/Termination.h"
#include "support/EngineContext.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::unique_ptr<TBDE> connected(const QString& folder)
{
    auto e = std::make_unique<TBDE>();
    e->Database->Close();
    e->Database->Params.Clear();
    e->Database->Params.SetText(QStringLiteral("Path=%1").arg(folder));
    e->Database->Open();
    return e;
}

int exec(TBDE& e, const QString& sql)
{
    e.MainQuery->SetSQLText(sql);
    e.MainQuery->ExecSQL();
    return e.MainQuery->RowsAffected();
}

int countRows(TBDE& e, const QString& table) { return e.TableRecordCount(table); }

TEST(BDEBackEnd, CreatesItsComponentsWithTheirNamesAndSettings)
{
    TBDE e;
    EXPECT_EQ(e.Name, QStringLiteral("BDE"));
    EXPECT_EQ(e.EngineName, QStringLiteral("Paradox"));
    EXPECT_TRUE(e.EngineVersion.isEmpty());
    EXPECT_EQ(e.Session->Name, QStringLiteral("BDESession"));
    EXPECT_FALSE(e.Session->AutoSessionName);
    EXPECT_FALSE(e.Session->SQLHourGlass);
    EXPECT_TRUE(e.Session->SessionName().startsWith(QStringLiteral("BDESession_")));
    EXPECT_EQ(e.Database->Name, QStringLiteral("BDEDatabase"));
    EXPECT_EQ(e.Database->DatabaseName, QStringLiteral("Paradox"));
    EXPECT_EQ(e.Database->DriverName, QStringLiteral("STANDARD"));
    EXPECT_TRUE(e.Database->KeepConnection);
    EXPECT_FALSE(e.Database->LoginPrompt);
    EXPECT_EQ(e.Database->TransIsolation, tiReadCommitted);
    EXPECT_EQ(e.Database->SessionName(), e.Session->SessionName());
    EXPECT_FALSE(e.Database->Connected()); // connected only by the database switch
    for (TQuery* q : {e.MainQuery.get(), e.LookupQuery.get()}) {
        EXPECT_TRUE(q->RequestLive);
        EXPECT_EQ(q->SessionName, e.Session->SessionName());
        EXPECT_EQ(q->DatabaseName, QStringLiteral("Paradox"));
    }
    EXPECT_EQ(e.MainQuery->Name, QStringLiteral("Query"));
    EXPECT_EQ(e.LookupQuery->Name, QStringLiteral("BDELookupQuery"));
    ASSERT_NE(e.DataSource, nullptr);
    EXPECT_EQ(e.DataSource->DataSet(), nullptr);
    EXPECT_EQ(e.MainDataSet(), e.MainQuery.get());
    EXPECT_EQ(e.LookupDataSet(), e.LookupQuery.get());
    EXPECT_EQ(e.DatabaseComponent(), e.Database.get());
}

TEST(BDEBackEnd, SessionNamesDifferEvenWithinOneMillisecond)
{
    // Back-ends made one right after the other must never share a session: each would find the other's
    // database by it.
    QSet<QString> names;
    for (int i = 0; i < 1000; ++i)
        names.insert(TBDE::UniqueSessionName());
    EXPECT_EQ(names.size(), 1000);
    // The name begins with the day and the milliseconds: the day number of 1 January 2001 counted from
    // 1 January of the year 1 (that day being day 1) is 730486.
    const QString first = *names.begin();
    EXPECT_TRUE(first.mid(11).section(u'_', 0, 0).toLongLong() > 7300000000LL) << first.toStdString();
}

class BDEConnected : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = connected(dir.sub(QStringLiteral("Paradox")));
        ops.CurrentEngine = engine.get();
        // The key column of the engine's test tables; the context also brings the test binary what the
        // sanitizer builds need for Firebird.
        exec(*engine, QStringLiteral("CREATE TABLE T (ID %1, Name VARCHAR(40))").arg(FirebirdContext().keyColumn));
    }
    void insert(TBDE& e, const QString& name)
    {
        e.MainQuery->SetSQLText(QStringLiteral("INSERT INTO T (Name) VALUES (:n)"));
        e.MainQuery->Params[0].SetAsString(name);
        e.MainQuery->ExecSQL();
    }

    TempFolder dir;
    std::unique_ptr<TBDE> engine;
    TEngineOperations ops;
};

TEST_F(BDEConnected, IsolationIsDirtyReadInsideTheBenchTransactionAndReadCommittedAfter)
{
    ops.StartBenchTransaction();
    EXPECT_EQ(engine->Database->TransIsolation, tiDirtyRead);
    EXPECT_TRUE(engine->Database->InTransaction());
    insert(*engine, QStringLiteral("kept"));
    ops.CommitBenchTransaction();
    EXPECT_EQ(engine->Database->TransIsolation, tiReadCommitted);
    EXPECT_FALSE(engine->Database->InTransaction());

    ops.StartBenchTransaction();
    EXPECT_EQ(engine->Database->TransIsolation, tiDirtyRead);
    insert(*engine, QStringLiteral("dropped"));
    ops.RollbackBenchTransaction();
    EXPECT_EQ(engine->Database->TransIsolation, tiReadCommitted);
    EXPECT_EQ(countRows(*engine, QStringLiteral("T")), 1);

    // Without a transaction, commit and roll-back raise the engine's error; so does a second start.
    EXPECT_THROW(ops.CommitBenchTransaction(), EDatabaseError);
    EXPECT_THROW(ops.RollbackBenchTransaction(), EDatabaseError);
    ops.StartBenchTransaction();
    EXPECT_THROW(ops.StartBenchTransaction(), EDatabaseError);
    ops.RollbackBenchTransaction();
}

TEST_F(BDEConnected, IsolationsMapToWhatTheEngineOffers)
{
    // A second back-end on the same folder commits a row while the first one's transaction is open:
    // read committed (for tiDirtyRead and tiReadCommitted) sees it at once, snapshot (tiRepeatableRead) does not.
    auto other = connected(dir.sub(QStringLiteral("Paradox")));
    const struct {
        TTransIsolation isolation;
        bool seesOthersCommit;
    } cases[] = {{tiDirtyRead, true}, {tiReadCommitted, true}, {tiRepeatableRead, false}};
    int rows = 0;
    for (const auto& c : cases) {
        engine->Database->TransIsolation = c.isolation;
        engine->Database->StartTransaction();
        EXPECT_EQ(engine->Database->TransIsolation, c.isolation); // reads back what was set
        EXPECT_EQ(countRows(*engine, QStringLiteral("T")), rows);
        insert(*other, QStringLiteral("other")); // committed when the statement ends
        ++rows;
        EXPECT_EQ(countRows(*engine, QStringLiteral("T")), c.seesOthersCommit ? rows : rows - 1) << c.isolation;
        engine->Database->Commit();
    }
    // Uncommitted rows stay invisible to others, whatever the isolation is called.
    engine->Database->TransIsolation = tiDirtyRead;
    engine->Database->StartTransaction();
    insert(*engine, QStringLiteral("pending"));
    EXPECT_EQ(countRows(*other, QStringLiteral("T")), rows);
    engine->Database->Commit();
    EXPECT_EQ(countRows(*other, QStringLiteral("T")), rows + 1);
}

TEST_F(BDEConnected, ANameUsedTwiceBindsEveryPlaceAndValuesMayChangeTheirKind)
{
    insert(*engine, QStringLiteral("7"));
    insert(*engine, QStringLiteral("x"));
    TQuery& q = *engine->MainQuery;
    q.SetSQLText(QStringLiteral("select count(*) from T where Name = :v or ID = :v or :v is null"));
    q.Prepare();
    const struct {
        QVariant value;
        int count; // -1: the engine refuses the value
    } cases[] = {
        {QVariant(7), 1},                    // Name "7", no ID 7
        {QVariant(1), 1},                    // ID 1
        {QVariant(), 2},                     // null
        {QVariant(QStringLiteral("2")), 1},  // text that the ID place takes as a number
        {QVariant(QStringLiteral("x")), -1}, // "x" is no number for the ID place
        {QVariant(QStringLiteral("7")), 1},
    };
    for (const auto& c : cases) {
        q.Params[0].SetAsVariant(c.value);
        if (c.count < 0) {
            EXPECT_THROW(q.Open(), EDatabaseError);
            continue;
        }
        q.Open();
        EXPECT_EQ(q.Fields(0)->AsInteger(), c.count) << c.value.toString().toStdString();
        q.Close();
    }
    EXPECT_TRUE(q.Prepared());
}

// The bodies of blocks, procedures and triggers name their own variables with a colon: they reach the
// engine as written, and only a block's input parameters are the statement's.
TEST_F(BDEConnected, BodiesOfBlocksProceduresAndTriggersKeepTheirOwnVariables)
{
    exec(*engine, QStringLiteral("CREATE PROCEDURE Twice (A INTEGER) RETURNS (B INTEGER) AS BEGIN B = :A * 2; "
                                 "SUSPEND; END"));
    exec(*engine, QStringLiteral("CREATE TRIGGER T_Named FOR T BEFORE INSERT AS DECLARE N VARCHAR(40); BEGIN "
                                 "N = NEW.Name; IF (:N = 'raw') THEN NEW.Name = 'named'; END"));
    insert(*engine, QStringLiteral("raw"));
    TQuery& q = *engine->MainQuery;
    q.SetSQLText(QStringLiteral("select B from Twice(:a)"));
    ASSERT_EQ(q.Params.Count(), 1);
    q.Params[0].SetAsInteger(21);
    q.Open();
    EXPECT_EQ(q.Fields(0)->AsInteger(), 42);
    q.Close();
    q.SetSQLText(QStringLiteral("EXECUTE BLOCK (X INTEGER = :x) RETURNS (Y INTEGER, NAME VARCHAR(40)) AS "
                                "DECLARE Z INTEGER; BEGIN Z = :X + 1; SELECT B FROM Twice(:Z) INTO :Y; "
                                "SELECT Name FROM T INTO :NAME; SUSPEND; END"));
    ASSERT_EQ(q.Params.Count(), 1);
    q.Params[0].SetAsInteger(4);
    q.Open();
    EXPECT_EQ(q.Fields(0)->AsInteger(), 10);
    EXPECT_EQ(q.Fields(1)->AsString(), QStringLiteral("named"));
    q.Close();
}

TEST_F(BDEConnected, ValuesOfEveryColumnTypeGoInAndComeBack)
{
    exec(*engine, QStringLiteral("CREATE TABLE V (ID INTEGER NOT NULL PRIMARY KEY, B BIGINT, S SMALLINT, "
                                 "N NUMERIC(9,2), D DOUBLE PRECISION, C CHAR(5), VC VARCHAR(3), DT DATE, TM TIME, "
                                 "TS TIMESTAMP, BL BLOB SUB_TYPE TEXT, BO BOOLEAN)"));
    TQuery& q = *engine->MainQuery;
    q.SetSQLText(QStringLiteral("INSERT INTO V VALUES (:id, :b, :s, :n, :d, :c, :vc, :dt, :tm, :ts, :bl, :bo)"));
    const QString longText = QString(5000, u'é');
    const QVariant values[] = {1,
                               qlonglong(1) << 40,
                               -5,
                               12.34,
                               0.5,
                               QStringLiteral("ab"),
                               QStringLiteral("äöü"),
                               QDateTime(QDate(2024, 2, 29), QTime(10, 0)),
                               QDateTime(QDate(2000, 1, 1), QTime(13, 45, 6, 789)),
                               QDateTime(QDate(1858, 11, 17), QTime(0, 0, 0, 1)),
                               longText,
                               true};
    for (int i = 0; i < 12; ++i)
        q.Params[i].SetAsVariant(values[i]);
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 1);

    q.SetSQLText(QStringLiteral("select * from V"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Fields(1)->AsLargeInt(), qlonglong(1) << 40);
    EXPECT_EQ(q.Fields(2)->AsInteger(), -5);
    EXPECT_DOUBLE_EQ(q.Fields(3)->AsFloat(), 12.34);
    EXPECT_EQ(q.Fields(3)->DataType, db::FieldType::Float);
    EXPECT_DOUBLE_EQ(q.Fields(4)->AsFloat(), 0.5);
    EXPECT_EQ(q.Fields(5)->AsString(), QStringLiteral("ab")); // CHAR comes back without its padding
    EXPECT_EQ(q.Fields(6)->AsString(), QStringLiteral("äöü"));
    EXPECT_EQ(q.Fields(7)->AsDateTime(), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    EXPECT_EQ(q.Fields(8)->AsDateTime().time(), QTime(13, 45, 6, 789));
    EXPECT_EQ(q.Fields(9)->AsDateTime(), QDateTime(QDate(1858, 11, 17), QTime(0, 0, 0, 1)));
    EXPECT_EQ(q.Fields(10)->AsString(), longText);
    EXPECT_EQ(q.Fields(10)->DataType, db::FieldType::Text);
    EXPECT_EQ(q.Fields(11)->AsInteger(), 1);
    for (int i = 0; i < q.FieldCount(); ++i)
        EXPECT_NE(q.Fields(i)->DataType, db::FieldType::Unknown) << i;
    q.Close();

    // Too long for the column: the engine's truncation error, and nothing written.
    q.SetSQLText(QStringLiteral("UPDATE V SET VC = :t"));
    q.Params[0].SetAsString(QStringLiteral("four"));
    try {
        q.ExecSQL();
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("truncation"))) << e.Message.toStdString();
    }
    q.SetSQLText(QStringLiteral("select VC from V"));
    q.Open();
    EXPECT_EQ(q.Fields(0)->AsString(), QStringLiteral("äöü"));
}

TEST_F(BDEConnected, ColumnsNameTheirTableAndField)
{
    TQuery& q = *engine->MainQuery;
    q.SetSQLText(QStringLiteral("select t.ID, t.Name as Label, 1 + 1 as Two from T t"));
    q.Open();
    const std::vector<db::Column>& c = q.Columns();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].name, QStringLiteral("ID"));
    EXPECT_EQ(c[0].baseTable, QStringLiteral("T"));
    EXPECT_EQ(c[1].name, QStringLiteral("LABEL"));
    EXPECT_EQ(c[1].baseColumn, QStringLiteral("NAME"));
    EXPECT_EQ(c[1].type, db::FieldType::Text);
    EXPECT_TRUE(c[2].baseTable.isEmpty());
    EXPECT_EQ(c[2].type, db::FieldType::Integer);
}

TEST_F(BDEConnected, StatementsOutsideATransactionAreCommittedAtOnceAndErrorsCarryTheWholeStatus)
{
    auto other = connected(dir.sub(QStringLiteral("Paradox")));
    insert(*engine, QStringLiteral("one"));
    EXPECT_EQ(countRows(*other, QStringLiteral("t")), 1);
    exec(*engine, QStringLiteral("create table Fresh (A integer)"));
    EXPECT_EQ(countRows(*other, QStringLiteral("FRESH")), 0);
    exec(*engine, QStringLiteral("drop table fresh"));
    try {
        countRows(*other, QStringLiteral("Fresh"));
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        // Every line of the status vector: the error, its code, its reason and the object.
        for (const char* part : {"Dynamic SQL Error", "-204", "Table unknown", "FRESH"})
            EXPECT_TRUE(e.Message.contains(QLatin1String(part))) << e.Message.toStdString();
    }
    // A failed statement inside a bench transaction leaves the transaction and its rows alone.
    ops.StartBenchTransaction();
    insert(*engine, QStringLiteral("two"));
    EXPECT_THROW(exec(*engine, QStringLiteral("insert into T (Nothing) values (1)")), EDatabaseError);
    ops.CommitBenchTransaction();
    EXPECT_EQ(countRows(*other, QStringLiteral("T")), 2);
}

// SELECTs outside a transaction share one kept read-only transaction: each still sees what other
// connections committed since, the tables it read can be dropped, and a selectable procedure that writes
// runs (and commits) as before.
TEST_F(BDEConnected, SelectsOutsideATransactionSeeLaterCommitsAndLeaveTablesAndWritingProceduresAlone)
{
    auto other = connected(dir.sub(QStringLiteral("Paradox")));
    EXPECT_EQ(countRows(*engine, QStringLiteral("T")), 0);
    insert(*other, QStringLiteral("committed by the other"));
    EXPECT_EQ(countRows(*engine, QStringLiteral("T")), 1);
    ops.StartBenchTransaction();
    insert(*other, QStringLiteral("committed while a transaction is open"));
    ops.CommitBenchTransaction();
    EXPECT_EQ(countRows(*engine, QStringLiteral("T")), 2);

    exec(*engine, QStringLiteral("create table Gone (A integer)"));
    EXPECT_EQ(countRows(*engine, QStringLiteral("GONE")), 0);
    exec(*engine, QStringLiteral("drop table Gone"));
    EXPECT_THROW(countRows(*engine, QStringLiteral("GONE")), EDatabaseError);
    EXPECT_EQ(countRows(*engine, QStringLiteral("T")), 2) << "a failed SELECT leaves the next one working";

    exec(*engine, QStringLiteral("CREATE PROCEDURE AddOne RETURNS (N INTEGER) AS BEGIN INSERT INTO T (Name) VALUES "
                                 "('by the procedure'); N = 1; SUSPEND; END"));
    TQuery& q = *engine->MainQuery;
    q.SetSQLText(QStringLiteral("select N from AddOne"));
    q.Open();
    EXPECT_EQ(q.Fields(0)->AsInteger(), 1);
    q.Close();
    EXPECT_EQ(countRows(*other, QStringLiteral("T")), 3);
}

TEST_F(BDEConnected, OpenStatementsNeverOutliveTheirConnection)
{
    TQuery& q = *engine->MainQuery;
    q.SetSQLText(QStringLiteral("select * from T"));
    q.Prepare();
    q.Open();
    engine->Database->Close(); // releases the prepared statement first
    EXPECT_FALSE(q.Active());
    EXPECT_FALSE(q.Prepared());
    q.Open(); // connects again by itself
    EXPECT_TRUE(engine->Database->Connected());
    q.Close();

    // A statement made on the driver directly is released when its connection goes.
    auto conn = std::make_unique<db::FirebirdConnection>(dir.sub(QStringLiteral("Paradox")));
    std::unique_ptr<db::Statement> st = conn->prepare(db::parseSql(QStringLiteral("select * from T")));
    st->execute();
    conn.reset();
    EXPECT_THROW(st->execute(), EDatabaseError);
    st.reset();

    // The back-end goes with an open result; the folder opens again at once.
    q.Open();
    engine.reset();
    auto again = connected(dir.sub(QStringLiteral("Paradox")));
    EXPECT_EQ(countRows(*again, QStringLiteral("T")), 0);
    EXPECT_TRUE(again->Database->Connection().engineDescription().startsWith(QStringLiteral("Firebird 3.")));
}

TEST(BDEBackEndFiles, MakesTheFolderAndTheDatabaseFileOnFirstConnect)
{
    TempFolder dir;
    const QString folder = dir.sub(QStringLiteral("a/b/Paradox"));
    connected(folder).reset();
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/") + db::FirebirdConnection::fileName()));
    // The lock files stay in a folder private to the user.
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(db::fb::lockFolder()).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & S_IRWXO, 0u);
}

// The embedded engine puts handlers of its own on the termination signals at its first attachment; the
// program must still end on them (and so stop what it started) instead of running on.
TEST(BDEBackEndDeathTest, ATerminationSignalStillEndsTheProgramOnceTheEngineIsLoaded)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // the child starts afresh, without an engine loaded
    for (int signal : {SIGTERM, SIGINT}) {
        EXPECT_EXIT(
            {
                KeepDefaultTermination();
                TempFolder dir;
                auto e = connected(dir.sub(QStringLiteral("Paradox")));
                exec(*e, QStringLiteral("CREATE TABLE T (N INTEGER)"));
                QDir(dir.path()).removeRecursively(); // the signal leaves no one to clean up
                std::raise(signal);
                QThread::sleep(5);
                std::_Exit(0);
            },
            testing::KilledBySignal(signal), "");
    }
}

// What the README tells users: while the program is connected, Firebird's own tools cannot open the database
// (the embedded engine keeps the file to itself); once the back-end has let go of it, they can.
TEST(BDEBackEndFiles, FirebirdsOwnToolsOpenTheDatabaseOnceTheBackEndHasLetGoOfIt)
{
    TempFolder dir;
    const QString folder = dir.sub(QStringLiteral("Paradox"));
    auto e = connected(folder);
    exec(*e, QStringLiteral("CREATE TABLE T (N INTEGER)"));
    exec(*e, QStringLiteral("INSERT INTO T VALUES (42)"));
    const auto isql = [&] {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // The tool keeps its lock files apart from the program's (as a user's would).
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD_LOCK"), dir.sub(QStringLiteral("tool-locks")));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("isql-fb"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-quiet"),
                                            folder + QStringLiteral("/") + db::FirebirdConnection::fileName()});
        p.write("select sum(N) from T;\n");
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        return QString::fromLocal8Bit(p.readAll());
    };
    const QString held = isql();
    EXPECT_TRUE(held.contains(QStringLiteral("Database already opened with engine instance"))) << held.toStdString();
    e.reset();
    const QString released = isql();
    EXPECT_TRUE(released.contains(QStringLiteral("42"))) << released.toStdString();
    EXPECT_FALSE(released.contains(QStringLiteral("Statement failed"))) << released.toStdString();
}

TEST(BDEBackEndFiles, BadFoldersAndFilesRaiseEngineErrors)
{
    TempFolder dir;
    QFile blocker(dir.sub(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto message = [](const QString& folder) {
        try {
            connected(folder);
        } catch (const EDatabaseError& e) {
            return e.Message;
        }
        return QString();
    };
    // A folder that cannot be made.
    EXPECT_FALSE(message(dir.sub(QStringLiteral("file/sub"))).isEmpty());

    // A database file that is no Firebird database: the engine's message.
    const QString junkFolder = dir.sub(QStringLiteral("junk"));
    QDir().mkpath(junkFolder);
    QFile junk(junkFolder + QStringLiteral("/") + db::FirebirdConnection::fileName());
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(16384, 'x'));
    junk.close();
    const QString notADatabase = message(junkFolder);
    EXPECT_TRUE(notADatabase.contains(QStringLiteral("not a valid database"))) << notADatabase.toStdString();

    // A database file that cannot be opened (a folder in its place): the engine's I/O error.
    const QString blockedFolder = dir.sub(QStringLiteral("blocked"));
    QDir().mkpath(blockedFolder + QStringLiteral("/") + db::FirebirdConnection::fileName());
    const QString ioError = message(blockedFolder);
    EXPECT_TRUE(ioError.contains(QStringLiteral("I/O error"))) << ioError.toStdString();

    // No Path parameter at all.
    TBDE e;
    EXPECT_THROW(e.Database->Open(), EDatabaseError);

    // A folder the user may not write in (only meaningful when permissions apply).
    if (::geteuid() != 0) {
        const QString readOnly = dir.sub(QStringLiteral("readonly"));
        QDir().mkpath(readOnly);
        QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_TRUE(message(readOnly).contains(QStringLiteral("I/O error")));
        QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

} // namespace
