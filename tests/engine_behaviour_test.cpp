// Behaviour every engine slot must show through the data-access layer, run on each real engine.
#include "db/DataSet.h"
#include "db/Database.h"
#include "db/DatabaseError.h"
#include "db/Driver.h"
#include "engines/EngineOperations.h"
#include "support/EngineEnvironment.h"
#include "support/TempFolder.h"

#include <QDateTime>
#include <map>
#include <utility>

namespace {

// Gives each test a fresh folder, an engine opened in it and an empty ATable. The test parameter
// supplies what differs between engines: how to open one and the statement that creates the table.
// The helpers all work on the engine's one main dataset, so calling exec, insertRows or count
// replaces whatever text and result a test had there.
class EngineBehaviour : public ::testing::TestWithParam<EngineContext> {
protected:
    void SetUp() override
    {
        // The engine must be open and known to ops before the table is created, as exec goes
        // through the engine's main dataset. ops only borrows the pointer; the fixture keeps
        // ownership.
        engine = GetParam().open(folder.sub(QStringLiteral("db")));
        ops.CurrentEngine = engine.get();
        exec(GetParam().createATable());
    }
    void TearDown() override
    {
        // The engine is null when opening it failed in SetUp, and TearDown still runs then.
        // Otherwise both datasets are closed before the engine that owns them is destroyed.
        if (engine) {
            engine->MainDataSet()->Close();
            engine->LookupDataSet()->Close();
        }
        engine.reset();
    }

    TDataSet& q() { return *engine->MainDataSet(); }

    // Runs a statement unprepared and returns the rows it affected. Setting the text closes any
    // open result of the main dataset, so read what you need from it first.
    int exec(const QString& sql)
    {
        q().SetSQLText(sql);
        q().ExecSQL();
        return q().RowsAffected();
    }

    // Prepares once and executes n times with new values. Row i gets "row i" and "b" plus i % 3,
    // so 5 rows hold b0, b1, b2, b0, b1: two each of b0 and b1, one b2. The counts expected in the
    // tests rest on this pattern. The stamp is the same for all rows and has milliseconds, so that
    // losing them shows.
    void insertRows(int n)
    {
        q().SetSQLText(QStringLiteral("INSERT INTO ATable (SField1, SField2, TLastUpdate) VALUES (:a, :b, :c)"));
        q().Prepare();
        for (int i = 0; i < n; ++i) {
            q().Params[0].SetAsString(QStringLiteral("row %1").arg(i));
            q().Params[1].SetAsString(QStringLiteral("b%1").arg(i % 3));
            q().Params[2].SetAsDateTime(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 6, 789)));
            q().ExecSQL();
        }
        q().UnPrepare();
    }

    // The condition is appended as it stands and must bring its own "where"; without one the whole
    // table is counted. The rows are read afresh from the table, so this checks what was stored
    // and not what an edited result still shows.
    int count(const QString& where = QString())
    {
        q().SetSQLText(QStringLiteral("SELECT * FROM ATable ") + where);
        q().Open();
        const int n = q().RecordCount();
        q().Close();
        return n;
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlives the engine
    // whose files lie in it.
    TempFolder folder;
    std::unique_ptr<TEngineBackEnd> engine;
    TEngineOperations ops;
};

TEST_P(EngineBehaviour, OpensFetchesAndCountsExactly)
{
    insertRows(7);
    q().SetSQLText(QStringLiteral("select ID, SField1, SField2, TLastUpdate from ATable order by ID"));
    q().Open();
    ASSERT_TRUE(q().Active());
    EXPECT_EQ(q().RecordCount(), 7);
    EXPECT_EQ(q().FieldCount(), 4);
    int seen = 0;
    int lastId = 0;
    for (q().First(); !q().Eof(); q().Next()) {
        // Keys only have to rise, not start at 1 or be without gaps, as numbering is left to the
        // engine. The row text is still matched by position, because rows were inserted in the
        // order of their keys.
        EXPECT_GT(q().Fields(0)->AsInteger(), lastId);
        lastId = q().Fields(0)->AsInteger();
        EXPECT_EQ(q().Fields(1)->AsString(), QStringLiteral("row %1").arg(seen));
        EXPECT_EQ(q().Fields(3)->AsDateTime(), QDateTime(QDate(2024, 2, 29), QTime(13, 45, 6, 789)));
        EXPECT_TRUE(q().Fields(3)->AsVariant().isValid());
        ++seen;
    }
    EXPECT_EQ(seen, 7);
    q().Close();
    EXPECT_FALSE(q().Active());
    q().Close(); // closing a closed dataset does nothing
}

TEST_P(EngineBehaviour, ReportsRowsAffectedAndKeepsParameterValues)
{
    EXPECT_EQ(exec(QStringLiteral("INSERT INTO ATable (SField1) VALUES ('x')")), 1);
    insertRows(5);
    q().SetSQLText(QStringLiteral("UPDATE ATable SET SField3 = :v WHERE SField2 = :k"));
    q().Params[0].SetAsString(QStringLiteral("changed"));
    q().Params[1].SetAsString(QStringLiteral("b1"));
    q().ExecSQL();
    // Of the five rows, numbers 1 and 4 hold b1. The row 'x' has no SField2 and matches neither
    // key.
    EXPECT_EQ(q().RowsAffected(), 2);
    EXPECT_EQ(q().Params[1].AsString(), QStringLiteral("b1"));
    // The same inside a transaction, with the count read after the commit as well.
    ops.StartBenchTransaction();
    // Only the key is bound again; the first parameter must still hold "changed" from the run
    // before. Rows 0 and 3 hold b0, so 2 are counted.
    q().Params[1].SetAsString(QStringLiteral("b0"));
    q().ExecSQL();
    ops.CommitBenchTransaction();
    EXPECT_EQ(q().RowsAffected(), 2);
    // Uncounted, unprepared and prepared: the statement runs, and no count is asked for.
    q().SetSQLText(QStringLiteral("UPDATE ATable SET SField3 = 'again' WHERE SField2 = 'b1'"));
    q().ExecSQL(false);
    // The two b1 rows are changed although 0 is reported; the counted update further down finds
    // exactly those two by the text 'again'.
    EXPECT_EQ(q().RowsAffected(), 0);
    q().Prepare();
    q().ExecSQL(false);
    EXPECT_EQ(q().RowsAffected(), 0);
    q().UnPrepare();
    EXPECT_EQ(exec(QStringLiteral("UPDATE ATable SET SField3 = 'x' WHERE SField3 = 'again'")), 2);
    // One row from the first insert and five from insertRows make 6; the repeat then finds an
    // empty table and must report 0, not the old count.
    EXPECT_EQ(exec(QStringLiteral("DELETE FROM ATable WHERE ID > 0")), 6);
    EXPECT_EQ(exec(QStringLiteral("DELETE FROM ATable WHERE ID > 0")), 0);
}

TEST_P(EngineBehaviour, BindsIntegerTextDateTimeAndNull)
{
    q().SetSQLText(QStringLiteral("INSERT INTO ATable (SField1, SField2, TLastUpdate) VALUES (:t, :n, :d)"));
    q().Params[0].SetAsString(QStringLiteral("Grüße 'quoted'"));
    // Clear binds null, which has to come back as null and not as an empty text.
    q().Params[1].Clear();
    q().Params[2].SetAsDateTime(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)));
    q().ExecSQL();
    q().SetSQLText(QStringLiteral("select SField1, SField2, TLastUpdate, ID from ATable where ID >= :first"));
    q().Params[0].SetAsInteger(1);
    q().Open();
    ASSERT_EQ(q().RecordCount(), 1);
    EXPECT_EQ(q().Fields(0)->AsString(), QStringLiteral("Grüße 'quoted'"));
    EXPECT_TRUE(q().Fields(1)->IsNull());
    EXPECT_EQ(q().Fields(2)->AsDateTime(), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)));
}

// Rows written in turn often share a stamp; each row still gets its own, and two date-times bound to one
// statement keep theirs.
TEST_P(EngineBehaviour, DateTimesBoundInTurnKeepTheirOwnValues)
{
    const QDateTime base(QDate(2024, 2, 29), QTime(13, 45, 6, 789));
    // Neighbours are equal, differ only in the day, only in the millisecond, or in both, and base
    // returns after other values. A driver that reuses a converted value would show here if it
    // compared only part of the stamp.
    const QDateTime stamps[] = {base, base, base.addDays(1), base.addMSecs(1), base, base.addDays(-1).addMSecs(-1)};
    q().SetSQLText(QStringLiteral("INSERT INTO ATable (SField1, TLastUpdate) VALUES (:n, :d)"));
    q().Prepare();
    for (int i = 0; i < 6; ++i) {
        q().Params[0].SetAsString(QString::number(i));
        // The statement stays prepared over all six rows, so each new stamp has to replace the one
        // bound before it.
        q().Params[1].SetAsDateTime(stamps[i]);
        q().ExecSQL();
    }
    q().SetSQLText(QStringLiteral("SELECT SField1, TLastUpdate FROM ATable ORDER BY ID"));
    q().Open();
    ASSERT_EQ(q().RecordCount(), 6);
    // The stamp to expect is looked up by the number stored in the row's own text, so text and
    // date are checked as a pair.
    for (int i = 0; i < 6; ++i, q().Next())
        EXPECT_EQ(q().Fields(1)->AsDateTime(), stamps[q().Fields(0)->AsInteger()]) << i;
    q().Close();
    // The range includes its start and excludes its end, one millisecond later, so just the three
    // rows stamped base match: 0, 1 and 4. If both parameters took the same value, the range would
    // be empty.
    q().SetSQLText(QStringLiteral("SELECT SField1 FROM ATable WHERE TLastUpdate >= :from AND TLastUpdate < :to"));
    q().Params[0].SetAsDateTime(base);
    q().Params[1].SetAsDateTime(base.addMSecs(1));
    q().Open();
    EXPECT_EQ(q().RecordCount(), 3);
}

TEST_P(EngineBehaviour, EngineErrorsRaiseAndKeepCommittedRows)
{
    insertRows(3);
    // A syntax error, a missing table and a missing column. The last is an INSERT handed to Open,
    // so the error path is covered for a statement without a result too.
    const QStringList bad = {QStringLiteral("SELEC * FROM ATable"), QStringLiteral("select * from NoSuchTable"),
                             QStringLiteral("INSERT INTO ATable (NoColumn) VALUES (1)")};
    for (const QString& sql : bad) {
        q().SetSQLText(sql);
        try {
            q().Open();
            ADD_FAILURE() << "no error for " << sql.toStdString();
        } catch (const EDatabaseError& e) {
            EXPECT_FALSE(e.Message.isEmpty());
        }
        // A failed Open must leave the dataset closed, or the next text in the loop would start
        // from a half-open state.
        EXPECT_FALSE(q().Active());
    }
    EXPECT_EQ(count(), 3);
}

TEST_P(EngineBehaviour, AStatementNeverActsAfterItsConnectionIsGone)
{
    insertRows(3);
    // Goes below the dataset to the raw connection, so the test itself holds the statements while
    // the connection is closed under them. The reference conn is not used again after that.
    TCustomDatabase& database = *engine->DatabaseComponent();
    db::Connection& conn = database.Connection();
    // One in the middle of its result, one bound and never run, one that ran to its end.
    std::unique_ptr<db::Statement> reading = conn.prepare(db::parseSql(QStringLiteral("SELECT SField1 FROM ATable")));
    reading->execute();
    db::RowCounter sink;
    // Reads one of the three rows and stops, which leaves the statement in the middle of its
    // result.
    ASSERT_TRUE(reading->fetch(sink));
    std::unique_ptr<db::Statement> bound =
        conn.prepare(db::parseSql(QStringLiteral("DELETE FROM ATable WHERE SField1 = :a")));
    bound->bind(0, QStringLiteral("row 1"));
    std::unique_ptr<db::Statement> done = conn.prepare(db::parseSql(QStringLiteral("SELECT COUNT(*) FROM ATable")));
    done->execute();
    // COUNT(*) gives one row, so the sink stands at 2 when this loop ends: one row from here and
    // one from the statement still reading.
    while (done->fetch(sink)) {
    }

    // The three statements outlive the connection from here on; each has to notice that it is
    // gone.
    database.CloseConnection();
    for (db::Statement* st : {reading.get(), bound.get(), done.get()}) {
        EXPECT_THROW(st->execute(), EDatabaseError);
        EXPECT_THROW(st->bind(0, 1), EDatabaseError);
        EXPECT_FALSE(st->fetch(sink)) << "nothing is read from a connection that is gone";
        // Unlike execute and bind, reset must not throw on a lost connection, as cleaning up has
        // to work in any state.
        st->reset();
    }
    // The loop above already showed that this call throws; here only the exact message is checked.
    try {
        bound->execute();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, QStringLiteral("The database connection is closed."));
    }
    // Still the two rows read before the close: the refused fetches passed nothing to the sink.
    EXPECT_EQ(sink.rows, 2);
    // Destroying a statement after its connection has closed must work as well. All three are
    // released before the database connects again.
    reading.reset();
    bound.reset();
    done.reset();
    // The database connects again; nothing was deleted.
    EXPECT_EQ(count(), 3);
}

TEST_P(EngineBehaviour, ValuesOfEveryKindBindAlike)
{
    // The kinds the drivers once read each in their own way: a small integer, a date alone, an invalid
    // date-time (null), a number beyond 64 signed bits in a text column.
    q().SetSQLText(QStringLiteral("INSERT INTO ATable (SField1, SField2, TLastUpdate) VALUES (:a, :b, :c)"));
    q().Prepare();
    q().Params[0].SetAsVariant(QVariant::fromValue(short(12)));
    // What matters here is the unsigned 64-bit type, not the size of the value: 7 has to reach the
    // text column as "7".
    q().Params[1].SetAsVariant(QVariant(qulonglong(7)));
    q().Params[2].SetAsVariant(QVariant(QDate(2024, 2, 29)));
    q().ExecSQL();
    // The same prepared statement runs again, with nulls where the first run bound values. If a
    // null were skipped and not bound, the 7 and the date of the first row would appear in the
    // second.
    q().Params[0].SetAsVariant(QVariant(QStringLiteral("second")));
    q().Params[1].SetAsVariant(QVariant());
    q().Params[2].SetAsVariant(QVariant(QDateTime()));
    q().ExecSQL();
    q().UnPrepare();
    q().SetSQLText(QStringLiteral("SELECT SField1, SField2, TLastUpdate FROM ATable ORDER BY ID"));
    q().Open();
    ASSERT_EQ(q().RecordCount(), 2);
    EXPECT_EQ(q().Fields(0)->AsString(), QStringLiteral("12"));
    EXPECT_EQ(q().Fields(1)->AsString(), QStringLiteral("7"));
    // A date without a time is stored as midnight of that day.
    EXPECT_EQ(q().Fields(2)->AsDateTime(), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    q().Next();
    EXPECT_TRUE(q().Fields(1)->IsNull());
    EXPECT_TRUE(q().Fields(2)->IsNull()) << "an invalid date-time is written as null";
    q().Close();
}

TEST_P(EngineBehaviour, EmptyStatementExecutesAsNothing)
{
    // No text at all and text of white space alone are both accepted: ExecSQL does not raise, and
    // the count is 0.
    for (const QString& sql : {QString(), QStringLiteral("  \r\n ")}) {
        q().SetSQLText(sql);
        q().ExecSQL();
        EXPECT_EQ(q().RowsAffected(), 0);
    }
}

// A script runs one unprepared statement after another on the same dataset: each runs its own text and
// shows its own columns, whatever ran (or failed) before it.
TEST_P(EngineBehaviour, UnpreparedStatementsInTurnEachRunTheirOwnText)
{
    EXPECT_EQ(exec(QStringLiteral("INSERT INTO ATable (SField1, SField2) VALUES ('a', 'b')")), 1);
    q().SetSQLText(QStringLiteral("SELECT SField1, SField2 FROM ATable"));
    q().Open();
    ASSERT_EQ(q().FieldCount(), 2);
    EXPECT_EQ(q().Fields(1)->AsString(), QStringLiteral("b"));
    q().Close();
    // The failure is placed between two good statements, so the update after it shows that neither
    // the failed text nor its error stays behind.
    EXPECT_THROW(exec(QStringLiteral("INSERT INTO NoSuchTable (X) VALUES (1)")), EDatabaseError);
    EXPECT_EQ(exec(QStringLiteral("UPDATE ATable SET SField2 = 'c'")), 1);
    // Has one column more than the first query, and in another order. With the old column layout
    // there would be 2 fields, and the first would read 'a' instead of 'c'.
    q().SetSQLText(QStringLiteral("SELECT SField2, SField1, ID FROM ATable"));
    q().Open();
    ASSERT_EQ(q().FieldCount(), 3);
    EXPECT_EQ(q().Fields(0)->AsString(), QStringLiteral("c"));
    EXPECT_EQ(q().Fields(1)->AsString(), QStringLiteral("a"));
    q().Close();
    EXPECT_EQ(exec(QStringLiteral("DELETE FROM ATable")), 1);
    EXPECT_EQ(count(), 0);
}

TEST_P(EngineBehaviour, TableChecksOnMissingAndEmptyTables)
{
    // The two checks treat a missing table differently: the existence check answers false, while
    // the count raises an error.
    EXPECT_FALSE(ops.TableExists(QStringLiteral("NoSuchTable")));
    EXPECT_THROW(ops.TableRecordCount(QStringLiteral("NoSuchTable")), EDatabaseError);
    EXPECT_TRUE(ops.TableExists(QStringLiteral("ATable")));
    EXPECT_EQ(ops.TableRecordCount(QStringLiteral("ATable")), 0);
    insertRows(4);
    EXPECT_EQ(ops.TableRecordCount(QStringLiteral("atable")), 4); // unquoted names in any letter case
    // A filled table is there as well (its rows are not read for the answer), and the check leaves the
    // lookup query free for the count after it.
    EXPECT_TRUE(ops.TableExists(QStringLiteral("ATable")));
    EXPECT_EQ(ops.TableRecordCount(QStringLiteral("ATable")), 4);
}

// A count reads every record of the result, with the parameters bound, and keeps none of them.
TEST_P(EngineBehaviour, CountsRecordsWithoutHoldingThem)
{
    insertRows(5);
    q().SetSQLText(QStringLiteral("SELECT * FROM ATable WHERE SField2 = :b"));
    q().Prepare();
    for (const auto& [value, expected] :
         {std::pair{QStringLiteral("b1"), 2}, {QStringLiteral("b0"), 2}, {QStringLiteral("none"), 0}}) {
        // A new value is bound for each count without preparing again. With five rows, b1 and b0
        // match 2 each, and "none" tests an empty result.
        q().Params[0].SetAsString(value);
        EXPECT_EQ(q().CountRecords(), expected) << value.toStdString();
        // Counting must leave the dataset closed and its buffer empty, so it can be used on
        // results too large to hold.
        EXPECT_FALSE(q().Active());
        EXPECT_EQ(q().BufferMemory(), 0u);
    }
    // The parameter still holds "none" from the last pass, so the opened result has no rows.
    q().Open(); // the statement counted is opened as before
    EXPECT_EQ(q().RecordCount(), 0);
    q().UnPrepare();
}

TEST_P(EngineBehaviour, TableJustCheckedCanBeDroppedAndIsGoneAtOnce)
{
    // The check must not leave a result open that would block the DROP right after it, nor may its
    // answer be remembered: the same question is asked again after the table is dropped and after
    // it is created anew.
    ASSERT_TRUE(ops.TableExists(QStringLiteral("ATable")));
    exec(QStringLiteral("DROP TABLE ATable"));
    EXPECT_FALSE(ops.TableExists(QStringLiteral("ATable")));
    exec(GetParam().createATable());
    EXPECT_TRUE(ops.TableExists(QStringLiteral("ATable")));
}

TEST_P(EngineBehaviour, BenchTransactionCommitsAndRollsBack)
{
    // insertRows prepares, runs and unprepares inside the transaction, and none of that may end
    // it. The first 3 rows are committed and the next 2 undone, so 3 remain.
    ops.StartBenchTransaction();
    insertRows(3);
    ops.CommitBenchTransaction();
    ops.StartBenchTransaction();
    insertRows(2);
    ops.RollbackBenchTransaction();
    EXPECT_EQ(count(), 3);
}

struct LiveCase {
    const char* sql;
    bool live;
};

// A result is live when it comes from one table, includes the key and shows single rows of that
// table. Joins in either notation, aggregates, DISTINCT, GROUP BY and a missing key each rule it
// out, even where ID is among the columns.
TEST_P(EngineBehaviour, DecidesWhichResultsAreLive)
{
    insertRows(2);
    const LiveCase cases[] = {
        {"Select * from ATable order by ID", true},
        {"select ID, SField1 from ATable where SField2 = 'b1'", true},
        {"select SField1 from ATable", false}, // no key to write back by
        {"select a.ID, b.SField1 from ATable a join ATable b on a.ID = b.ID", false},
        {"select a.ID, b.SField1 from ATable a, ATable b where a.ID = b.ID", false},
        {"select count(*) from ATable", false},
        {"select distinct ID, SField2 from ATable", false},
        {"select ID from ATable group by ID", false},
    };
    for (const LiveCase& c : cases) {
        q().SetSQLText(QString::fromUtf8(c.sql));
        q().Open();
        EXPECT_EQ(q().CanModify(), c.live) << c.sql;
        q().Close();
    }
    // The query below would be live by its text, so only the switch can make it read-only.
    q().RequestLive = false;
    q().SetSQLText(QStringLiteral("Select * from ATable"));
    q().Open();
    EXPECT_FALSE(q().CanModify());
}

TEST_P(EngineBehaviour, EditsAppendsAndDeletesThroughALiveResult)
{
    insertRows(3);
    q().SetSQLText(QStringLiteral("Select * from ATable order by ID"));
    q().Open();
    ASSERT_TRUE(q().CanModify());
    // Append through Insert, as the append test does, with fields by position.
    for (int i = 0; i < 2; ++i) {
        q().Insert();
        // Starts at 1 because field 0 is the key, which is left unset for the engine to generate.
        // Fields 1 to 8 take the texts and field 9 the date-time.
        for (int f = 1; f <= 8; ++f)
            q().Fields(f)->SetAsString(QStringLiteral("Field%1 Test value").arg(f));
        q().Fields(9)->SetAsDateTime(QDateTime::currentDateTime());
        q().Post();
        EXPECT_GT(q().Fields(0)->AsInteger(), 0) << "the generated key comes back";
    }
    // 3 + 2 records without opening again: the result on show has to follow its own appends.
    EXPECT_EQ(q().RecordCount(), 5);
    // Edit the last record.
    q().Last();
    // The key is noted now, because the checks at the end look for the row in the table once this
    // result is closed.
    const int editedId = q().Fields(0)->AsInteger();
    q().Edit();
    q().Fields(1)->SetAsString(QStringLiteral("edited"));
    q().Post();
    // Delete the first record that was there before.
    q().First();
    // Searches by text, so the test does not depend on where the appended records stand in the
    // result.
    while (q().Fields(1)->AsString() != QStringLiteral("row 0"))
        q().Next();
    // Taken before Delete, after which the current record is another one.
    const int deletedId = q().Fields(0)->AsInteger();
    q().Delete();
    EXPECT_EQ(q().RecordCount(), 4);
    q().Close();

    // From here on the table itself is read: 3 inserted + 2 appended - 1 deleted = 4.
    EXPECT_EQ(count(), 4);
    EXPECT_EQ(count(QStringLiteral("where SField8 = 'Field8 Test value'")), 2);
    EXPECT_EQ(count(QStringLiteral("where ID = %1 and SField1 = 'edited'").arg(editedId)), 1);
    EXPECT_EQ(count(QStringLiteral("where ID = %1").arg(deletedId)), 0);
}

TEST_P(EngineBehaviour, AppendedRecordsShowTheKeysTheTableHoldsAndItsNumberingGoesOn)
{
    // The unique index is there to give Post a reason to refuse a record later in the test.
    exec(QStringLiteral("CREATE UNIQUE INDEX ATable_SField1 ON ATable (SField1)"));
    exec(QStringLiteral("INSERT INTO ATable (SField1) VALUES ('before')"));
    std::map<int, QString> appended; // the key each record shows, and its text
    // Posts one record and notes the key it shows afterwards. Two records showing the same key
    // would overwrite each other in the map, and its size would come out too small.
    const auto append = [&](const QString& text) {
        q().Insert();
        q().Fields(1)->SetAsString(text);
        q().Post();
        appended[q().Fields(0)->AsInteger()] = text;
    };
    q().SetSQLText(QStringLiteral("Select * from ATable order by ID"));
    q().Open();
    for (int i = 0; i < 6; ++i)
        append(QStringLiteral("append %1").arg(i));
    // A refused record stays for correction and is then written with a key of its own.
    q().Insert();
    q().Fields(1)->SetAsString(QStringLiteral("append 0"));
    // "append 0" is already in the table, so the index refuses the record. It stays in insert
    // state, and correcting the text and posting again is enough.
    EXPECT_THROW(q().Post(), EDatabaseError);
    q().Fields(1)->SetAsString(QStringLiteral("append 6"));
    q().Post();
    appended[q().Fields(0)->AsInteger()] = QStringLiteral("append 6");
    // Edits the record straight after its append, so the update depends on the generated key
    // having come back correctly. A wrong key would change another row or none.
    q().Edit();
    q().Fields(2)->SetAsString(QStringLiteral("edited"));
    q().Post();
    append(QStringLiteral("append 7"));
    q().Close();
    // The table numbers its own inserts past the appended keys, also after the result is opened again.
    exec(QStringLiteral("INSERT INTO ATable (SField1) VALUES ('plain')"));
    q().SetSQLText(QStringLiteral("Select * from ATable order by ID"));
    q().Open();
    append(QStringLiteral("after reopening"));
    q().Close();
    exec(QStringLiteral("INSERT INTO ATable (SField1) VALUES ('plain again')"));

    // Six from the loop, then "append 6", "append 7" and "after reopening" make 9.
    EXPECT_EQ(appended.size(), 9u) << "every appended record shows a key of its own";
    for (const auto& [id, text] : appended)
        EXPECT_EQ(count(QStringLiteral("where ID = %1 and SField1 = '%2'").arg(id).arg(text)), 1) << text.toStdString();
    EXPECT_EQ(count(QStringLiteral("where SField1 = 'append 6' and SField2 = 'edited'")), 1);
    // The 9 appended records and the three plain inserts 'before', 'plain' and 'plain again'. The
    // refused record added nothing.
    EXPECT_EQ(count(), 12);
}

TEST_P(EngineBehaviour, MovingOnPostsAPendingChangeToTheRecordItWasMadeOn)
{
    insertRows(3);
    q().SetSQLText(QStringLiteral("Select * from ATable order by ID"));
    q().Open();
    ASSERT_TRUE(q().CanModify());
    // The moves are kept as member pointers, so each one goes through the same steps. Prior and
    // First start on the first record and have nowhere to go, yet they must post the change too.
    const std::vector<std::pair<const char*, void (TDataSet::*)()>> moves{
        {"Next", &TDataSet::Next}, {"Prior", &TDataSet::Prior}, {"Last", &TDataSet::Last}, {"First", &TDataSet::First}};
    q().SetRecNo(1);
    const int id = q().Fields(0)->AsInteger();
    for (const auto& [name, move] : moves) {
        // The moves end on different records, so each pass first goes back to record 1; record
        // numbers start at 1.
        q().SetRecNo(1);
        q().Edit();
        q().Fields(1)->SetAsString(QStringLiteral("left by %1").arg(QLatin1String(name)));
        (q().*move)();
        EXPECT_EQ(q().State(), dsBrowse) << name;
        q().SetRecNo(1);
        EXPECT_EQ(q().Fields(1)->AsString(), QStringLiteral("left by %1").arg(QLatin1String(name))) << name;
    }
    q().Close();
    // Each pass overwrites the text of the pass before. Had Next posted to the record it moved to,
    // two rows would match.
    EXPECT_EQ(count(QStringLiteral("where SField1 like 'left by %'")), 1) << "every change went to the same record";
    // First is the last move in the list, so its text is the one that remains, on the row whose
    // key was noted at the start.
    EXPECT_EQ(count(QStringLiteral("where ID = %1 and SField1 = 'left by First'").arg(id)), 1);
}

TEST_P(EngineBehaviour, RefusedEditRaisesAndKeepsTheRecordForCorrection)
{
    q().SetSQLText(QStringLiteral("Select * from ATable"));
    q().Open();
    q().Insert();
    // Setting the text is accepted here; the error is raised by Post.
    q().Fields(0)->SetAsString(QStringLiteral("not a number"));
    EXPECT_THROW(q().Post(), EDatabaseError);
    // The record is still being inserted, so its fields can be corrected and posted without
    // calling Insert again.
    EXPECT_EQ(q().State(), dsInsert);
    // Clearing the key hands it back to the engine, which then numbers the row itself.
    q().Fields(0)->Clear();
    q().Fields(1)->SetAsString(QStringLiteral("fixed"));
    q().Post();
    EXPECT_EQ(q().State(), dsBrowse);
    q().Close();
    // One row in all: the refused Post wrote nothing.
    EXPECT_EQ(count(), 1);
}

// A result column is written to the table column the engine says it shows, whatever the result calls it;
// a column that shows no table column is shown only.
struct WriteBackCase {
    // A condition on ID is appended to this text, so it must not have a where clause of its own.
    const char* select;
    int field;           // the field edited
    const char* written; // the table column that must receive the value, as created
};

TEST_P(EngineBehaviour, EditsWriteTheTableColumnEachResultColumnShows)
{
    // This table does not number its rows, so the test gives each one its key. "MyCol" is quoted
    // to keep its mixed case, and has to be quoted wherever it is named.
    exec(QStringLiteral("CREATE TABLE Shown (ID INTEGER NOT NULL PRIMARY KEY, A VARCHAR(20), B VARCHAR(20), "
                        "\"MyCol\" VARCHAR(20))"));
    // Several cases swap the names on purpose. In "select ID, A as B, B as A" field 1 is called B
    // but shows A, so A must be written; going by the result's own names would hit the wrong
    // column.
    const WriteBackCase cases[] = {
        {"select ID, A as X, B from Shown", 1, "A"},
        {"select ID, A as B, B as A from Shown", 1, "A"},
        {"select ID, A as B, B as A from Shown", 2, "B"},
        {"select ID, \"MyCol\" from Shown", 1, "\"MyCol\""},
        {"select ID, \"MyCol\" as A, A as \"MyCol\" from Shown", 2, "A"},
        {"select ID as K, B, A from Shown", 2, "A"},
    };
    int id = 0;
    for (const WriteBackCase& c : cases) {
        const QString label = QString::fromUtf8(c.select) + QStringLiteral(" / field %1").arg(c.field);
        // Each case works on a row of its own with fresh values, so an earlier edit cannot make a
        // later case pass.
        ++id;
        exec(QStringLiteral("INSERT INTO Shown (ID, A, B, \"MyCol\") VALUES (%1, 'a', 'b', 'm')").arg(id));
        q().SetSQLText(QString::fromUtf8(c.select) + QStringLiteral(" where ID = %1").arg(id));
        q().Open();
        ASSERT_TRUE(q().CanModify()) << label.toStdString();
        q().Edit();
        q().Fields(c.field)->SetAsString(QStringLiteral("edited"));
        q().Post();
        q().Close();
        // The column name goes in as written in the case, quotes included: the first case gives
        // "where ID = 1 and A = 'edited'".
        const QString where = QStringLiteral("where ID = %1 and %2 = 'edited'").arg(id).arg(QLatin1String(c.written));
        q().SetSQLText(QStringLiteral("select * from Shown ") + where);
        q().Open();
        EXPECT_EQ(q().RecordCount(), 1) << label.toStdString();
        q().Close();
        q().SetSQLText(
            QStringLiteral("select * from Shown where ID = %1 and A = 'a' and B = 'b' and \"MyCol\" = 'm'").arg(id));
        q().Open();
        EXPECT_EQ(q().RecordCount(), 0) << label.toStdString() << ": written to the edited column alone";
        q().Close();
    }

    // An appended record goes to the columns its fields show, the mixed-case one included.
    q().SetSQLText(QStringLiteral("select ID, B as A, \"MyCol\" as B from Shown"));
    q().Open();
    q().Append();
    // The cases used keys 1 to 6, so 100 is free. Field 1 is called A but shows B, and field 2 is
    // called B but shows "MyCol", which is where the two texts must arrive.
    q().Fields(0)->SetAsInteger(100);
    q().Fields(1)->SetAsString(QStringLiteral("into B"));
    q().Fields(2)->SetAsString(QStringLiteral("into MyCol"));
    q().Post();
    q().Close();
    // The update doubles as a check: it affects 1 row only if both texts are in the right columns
    // of row 100.
    EXPECT_EQ(exec(QStringLiteral(
                  "update Shown set A = 'found' where ID = 100 and B = 'into B' and \"MyCol\" = 'into MyCol'")),
              1);

    // An expression is shown but cannot be written; the columns beside it still can.
    q().SetSQLText(QStringLiteral("select ID, A || 'z' as B, B as A from Shown where ID = 1"));
    q().Open();
    ASSERT_TRUE(q().CanModify());
    // Whether a field can be written is decided for each column: the expression makes field 1
    // read-only, while the result as a whole stays live.
    EXPECT_FALSE(q().FieldWritable(1));
    EXPECT_TRUE(q().FieldWritable(2));
    q().Edit();
    // The refusal comes when the value is set, not at Post, and it leaves the edit open, so the
    // field beside it can still be changed and posted.
    EXPECT_THROW(q().Fields(1)->SetAsString(QStringLiteral("never")), EDatabaseError);
    q().Fields(2)->SetAsString(QStringLiteral("beside"));
    q().Post();
    q().Close();
    // Setting A to itself changes nothing and serves only to count: the row must hold the new B,
    // and the refused text must not have reached A.
    EXPECT_EQ(exec(QStringLiteral("update Shown set A = A where ID = 1 and B = 'beside' and A <> 'never'")), 1);
}

TEST_P(EngineBehaviour, NotifiesAfterOpenAndAfterClose)
{
    int opened = 0, closed = 0;
    q().AfterOpen = [&](TDataSet*) { ++opened; };
    q().AfterClose = [&](TDataSet*) { ++closed; };
    q().SetSQLText(QStringLiteral("Select * from ATable"));
    q().Prepare();
    q().Open();
    q().Close();
    // Opens the prepared statement a second time; closing the result in between must not unprepare
    // it.
    q().Open();
    EXPECT_TRUE(q().Prepared());
    // The result is still open here, so the new text brings about the second close that is counted
    // below.
    q().SetSQLText(QString()); // a new text closes and unprepares
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(closed, 2);
    EXPECT_FALSE(q().Prepared());
    // The handlers refer to local counters. TearDown closes the dataset after these are gone, so
    // the handlers are removed first.
    q().AfterOpen = nullptr;
    q().AfterClose = nullptr;
}

INSTANTIATE_FOR_ALL_ENGINES(EngineBehaviour);

} // namespace
