// Every example of the ReadMe texts runs on the engines it names, on the test tables the data load makes.
// The examples written on lines of their own are found in the texts: each must be listed here with its
// engines, so that a new example cannot go untried. Examples inside sentences are listed by hand.
#include "db/DataSet.h"
#include "engines/EngineBackEnd.h"
#include "rtl/Exceptions.h"
#include "support/EngineEnvironment.h"
#include "support/TestDataLoader.h"
#include "support/WindowFixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <set>

namespace {

// One bit per slot of the engine list: SQLite, Firebird, PostgreSQL.
enum Engines { S = 1, F = 2, P = 4, All = S | F | P };

struct Example {
    const char* file;
    const char* text;  // as the ReadMe writes it
    int engines;       // the engines it names
    const char* setup; // statements run before it, one per line, whose errors do not count
    // For an expression inside a sentence: run as the value of a one-row SELECT on Table1, and what it
    // gives (empty: not checked).
    bool expression = false;
    const char* value = "";
};

// In the order they run: later examples may build on the tables earlier ones left, drops come last.
const Example kExamples[] = {
    {"ReadMe4.txt", "select * from Table3 where Country = 'Norway'", All, ""},
    {"ReadMe7.txt", "select * from Table3 where Country = 'Norway'", All, ""},
    {"ReadMe4.txt", "SELECT * FROM Table1 WHERE OrderNo > :P_START AND OrderNo <= :P_STOP", All, ""},
    {"ReadMe15.txt",
     "SELECT o.OrderNo, o.OrderDate, l.ItemNo, p.PartName, l.Qty, l.UnitPrice\n"
     "  FROM Table1 o\n"
     "    JOIN Table2 l ON l.OrderNo = o.OrderNo\n"
     "    JOIN Table4 p ON p.PartNo = l.PartNo\n"
     "  WHERE o.OrderNo > :P_START AND o.OrderNo <= :P_STOP\n"
     "  ORDER BY o.OrderNo, l.ItemNo",
     All, ""},
    {"ReadMe15.txt",
     "SELECT c.CustNo, c.Company, COUNT(o.OrderNo) AS OrderCount\n"
     "  FROM Table3 c LEFT JOIN Table1 o ON o.CustNo = c.CustNo\n"
     "  GROUP BY c.CustNo, c.Company",
     All, ""},
    {"ReadMe16.txt", "INSERT INTO Table5 (CatNo, CatName, Department) VALUES (4, 'Power Tools', 'Tools')", All,
     "DELETE FROM Table5 WHERE CatNo = 4"},
    {"ReadMe16.txt",
     "INSERT INTO ATable (SField1, SField2, SField3, SField4, SField5, SField6, SField7, SField8, "
     "TLastUpdate)Values(:p1, :p2, :p3, :p4, :p5, :p6, :p7, :p8, :p9)",
     All, ""},
    {"ReadMe16.txt", "INSERT INTO t (a, b) VALUES (1, 'x'), (2, 'y'), (3, 'z')", S | P,
     "CREATE TABLE t (a INTEGER, b VARCHAR(5))"},
    {"ReadMe16.txt", "INSERT INTO t (k, v) VALUES (1, 'x') ON CONFLICT (k) DO UPDATE SET v = excluded.v", S,
     "DROP TABLE t\nCREATE TABLE t (k INTEGER PRIMARY KEY, v VARCHAR(5))"},
    {"ReadMe16.txt", "UPDATE OR INSERT INTO t (k, v) VALUES (1, 'x') MATCHING (k)", F,
     "DROP TABLE t\nCREATE TABLE t (k INTEGER PRIMARY KEY, v VARCHAR(5))"},
    {"ReadMe16.txt", "INSERT INTO t (k, v) VALUES (1, 'x') ON CONFLICT (k) DO UPDATE SET v = EXCLUDED.v", P,
     "DROP TABLE t\nCREATE TABLE t (k INTEGER PRIMARY KEY, v VARCHAR(5))"},
    {"ReadMe17.txt", "UPDATE Table4 SET ListPrice = ListPrice * 1.05 WHERE CatNo = 3", All, ""},
    {"ReadMe17.txt",
     "UPDATE Table1 SET Freight = (SELECT MIN(x.Freight) FROM Table1 x WHERE x.CustNo = Table1.CustNo) WHERE "
     "ShipVia = 'Pickup'",
     All, ""},
    {"ReadMe17.txt", "UPDATE t SET v = s.v FROM s WHERE s.k = t.k", S | P, "CREATE TABLE s (k INTEGER, v VARCHAR(5))"},
    {"ReadMe17.txt", "MERGE INTO t USING s ON s.k = t.k WHEN MATCHED THEN UPDATE SET v = s.v", F,
     "CREATE TABLE s (k INTEGER, v VARCHAR(5))"},
    {"ReadMe17.txt",
     "UPDATE ATable SET SField1 = 'SField1 New value', SField2 = 'SField2 New value', SField3 = 'SField3 New "
     "value', SField4 = 'SField4 New value', SField5 = 'SField5 New value', SField6 = 'SField6 New value', "
     "SField7 = 'SField7 New value', SField8 = 'SField8 New value', TLastUpdate = :p0",
     All, ""},
    {"ReadMe18.txt", "DELETE FROM Table2 WHERE OrderNo IN (SELECT OrderNo FROM Table1 WHERE Status = 'Cancelled')", All,
     ""},
    {"ReadMe18.txt", "DELETE FROM t USING s WHERE s.k = t.k", P, ""},
    {"ReadMe18.txt", "DELETE FROM ATable WHERE ID > 0", All, ""},
    {"ReadMe11.txt", "ALTER TABLE Table3 ADD COLUMN Email VARCHAR(60)", S | P, ""},
    {"ReadMe11.txt", "ALTER TABLE Table3 ADD Email VARCHAR(60)", F, ""},
    {"ReadMe14.txt", "DROP INDEX Table3_Company", All, ""},
    {"ReadMe13.txt", "CREATE INDEX Table1_CustNo ON Table1 (CustNo)", All, "DROP INDEX Table1_CustNo"},
    {"ReadMe10.txt",
     "CREATE TABLE Table5 (CatNo INTEGER NOT NULL PRIMARY KEY, CatName VARCHAR(30) NOT NULL, Department "
     "VARCHAR(30))",
     All, "DROP TABLE Table5"},
    {"ReadMe12.txt", "DROP TABLE ATable;", All, ""},
    {"ReadMe12.txt", "DROP TABLE Table1;", All, "CREATE INDEX Table1_Probe ON Table1 (EmpNo)"},
};

// Expressions inside sentences, run as the value of one row of Table1.
const Example kExpressions[] = {
    {"ReadMe19.txt", "7 / 2", All, "", true, "3"},
    {"ReadMe19.txt", "7.0 / 2", All, "", true, ""},
    {"ReadMe19.txt", "date(OrderDate, '+7 days')", S, "", true, ""},
    {"ReadMe19.txt", "julianday(ShipDate) - julianday(OrderDate)", S, "", true, ""},
    {"ReadMe19.txt", "OrderDate + 7", F | P, "", true, ""},
    {"ReadMe19.txt", "ShipDate - OrderDate", F | P, "", true, ""},
    {"ReadMe19.txt", "OrderDate + INTERVAL '1 month'", P, "", true, ""},
    {"ReadMe19.txt", "COALESCE(Remarks, '') || '.'", All, "", true, ""},
    {"ReadMe19.txt", "'No. ' || OrderNo", All, "", true, ""},
    {"ReadMe19.txt", "2 + 3 || 4", S, "", true, "36"},
    {"ReadMe19.txt", "'No. ' || (2 + 3)", All, "", true, "No. 5"},
};

// The texts the build lays beside the program.
QString docsFolder()
{
    EnsureApplication();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/Docs/");
}

QString readDoc(const QString& file)
{
    QFile f(docsFolder() + file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    return QString::fromUtf8(f.readAll()).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// The examples on lines of their own: a block indented by two blanks that begins with a statement's first
// word, with the more deeply indented lines below it. Forms with placeholders (table_name, [...], {...})
// are the syntax, not examples.
std::vector<std::pair<QString, QString>> examplesOnTheirOwnLines()
{
    static const QRegularExpression start(QStringLiteral("^  (SELECT|INSERT|UPDATE|DELETE|CREATE|ALTER|DROP)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression placeholder(
        QStringLiteral("_name|data_type|\\[|\\{|\\.\\.\\.|\\bexpression\\b|\\bcondition\\b"));
    std::vector<std::pair<QString, QString>> found;
    for (const QString& file : QDir(docsFolder()).entryList({QStringLiteral("ReadMe*.txt")})) {
        const QStringList lines = readDoc(file).split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            if (!start.match(lines[i]).hasMatch())
                continue;
            QString block = lines[i].mid(2);
            // The lines below that go on with it: more deeply indented, or a clause of its own.
            static const QRegularExpression clause(QStringLiteral("^  (FROM|WHERE|GROUP|ORDER|HAVING|UNION)\\b"));
            while (i + 1 < lines.size() && !lines[i + 1].trimmed().isEmpty() && !start.match(lines[i + 1]).hasMatch()
                   && (lines[i + 1].startsWith(QLatin1String("   ")) || clause.match(lines[i + 1]).hasMatch()))
                block += u'\n' + lines[++i];
            if (!placeholder.match(block).hasMatch())
                found.emplace_back(file, block);
        }
    }
    return found;
}

TEST(ReadMeExamples, EveryExampleOnALineOfItsOwnIsListedAndEveryListedOneIsInItsText)
{
    std::set<std::pair<QString, QString>> listed;
    for (const Example& e : kExamples)
        listed.emplace(QLatin1String(e.file), QString::fromUtf8(e.text));
    for (const auto& [file, text] : examplesOnTheirOwnLines())
        EXPECT_TRUE(listed.count({file, text})) << file.toStdString() << ": an example nobody runs:\n"
                                                << text.toStdString();
    std::vector<Example> all(std::begin(kExamples), std::end(kExamples));
    all.insert(all.end(), std::begin(kExpressions), std::end(kExpressions));
    for (const Example& e : all)
        EXPECT_TRUE(readDoc(QLatin1String(e.file)).contains(QString::fromUtf8(e.text)))
            << e.file << " no longer holds: " << e.text;
}

class ReadMeExamplesOn : public WindowFixture, public ::testing::WithParamInterface<EngineContext> {
protected:
    void run(TDataSet* q, const QString& sql, bool open, QString* value = nullptr)
    {
        q->SetSQLText(sql);
        for (int i = 0; i < q->Params.Count(); ++i) {
            TParam& p = q->Params[i];
            if (p.Name.compare(QLatin1String("P_START"), Qt::CaseInsensitive) == 0)
                p.SetAsInteger(0);
            else if (p.Name.compare(QLatin1String("P_STOP"), Qt::CaseInsensitive) == 0)
                p.SetAsInteger(100);
            else if (p.Name == QLatin1String("p0") || p.Name == QLatin1String("p9"))
                p.SetAsDateTime(QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
            else
                p.SetAsString(QStringLiteral("text"));
        }
        if (open) {
            q->Open();
            if (value && !q->Eof())
                *value = q->Fields(0)->AsString();
            q->Close();
        } else {
            q->ExecSQL();
        }
    }
};

TEST_P(ReadMeExamplesOn, Engine)
{
    const int mine = 1 << GetParam().slot;
    TMainForm& f = Start();
    PickEngine(GetParam());
    ASSERT_EQ(f.EngineIndex, GetParam().slot);
    LoadTestTables(f);
    TDataSet* q = f.LookupDataSet();
    for (const Example& e : kExpressions) {
        if (!(e.engines & mine))
            continue;
        SCOPED_TRACE(e.text);
        QString value;
        try {
            run(q,
                QStringLiteral("SELECT %1 FROM Table1 WHERE OrderNo = (SELECT MIN(OrderNo) FROM Table1)")
                    .arg(QLatin1String(e.text)),
                true, &value);
        } catch (const Exception& x) {
            ADD_FAILURE() << e.file << ": " << e.text << " fails: " << x.Message.toStdString();
            continue;
        }
        if (*e.value) {
            EXPECT_EQ(value, QString::fromUtf8(e.value));
        }
    }
    for (const Example& e : kExamples) {
        if (!(e.engines & mine))
            continue;
        SCOPED_TRACE(e.text);
        for (const QString& s : QString::fromUtf8(e.setup).split(u'\n', Qt::SkipEmptyParts)) {
            try {
                run(q, s, false);
            } catch (const Exception&) {
            }
        }
        const QString text = QString::fromUtf8(e.text);
        try {
            run(q, text.endsWith(u';') ? text.chopped(1) : text,
                text.startsWith(QLatin1String("select"), Qt::CaseInsensitive));
        } catch (const Exception& x) {
            ADD_FAILURE() << e.file << ": " << e.text << " fails: " << x.Message.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, ReadMeExamplesOn, ::testing::ValuesIn(AllEngines()), SlotName());

} // namespace
