// The program's own scripts: the table script of each engine and the six shared data scripts build the test
// database as Create Test Data does, and every query file of the Query Performance Test opens on it with a
// fixed range and returns the rows expected of the generated data, the same number on every engine.
#include "db/DataSet.h"
#include "db/DatabaseError.h"
#include "engines/EngineOperations.h"
#include "support/EngineEnvironment.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace {

// The scripts as they are committed; the build copies this folder beside the program as SQL/AppScripts.
QString ScriptsFolder()
{
    return QDir::cleanPath(QFileInfo(QStringLiteral(__FILE__)).absolutePath()
                           + QStringLiteral("/../resources/AppScripts"))
           + QLatin1Char('/');
}

QString TableScriptOf(const TEngineDescriptor& engine)
{
    return ScriptsFolder() + QLatin1String(engine.Folder) + QStringLiteral("/Tables.SQL");
}

// Queries read from the engine's own folder on Advantage: all but 1, 8 and 20.
bool HasAdvantageForm(int n) { return n != 1 && n != 8 && n != 20; }

QString QueryFile(const TEngineDescriptor& engine, int n)
{
    QString folder = ScriptsFolder();
    if (&engine == &AdvantageEngine && HasAdvantageForm(n))
        folder += QLatin1String(engine.Folder) + u'/';
    return folder + QStringLiteral("Query%1.SQL").arg(n);
}

QString ReadText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return QString::fromUtf8(f.readAll());
}

// The file as a list of lines: CR LF, LF or CR end a line; a final line end opens no further line.
QStringList ReadLines(const QString& path)
{
    QStringList lines = ReadText(path).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool IsDropLine(const QString& line) { return line.toUpper().contains(QLatin1String("DROP")); }

// The table a drop line names: characters 12 to length - 1 (1-based).
QString DropLineTable(const QString& line) { return line.size() >= 13 ? line.mid(11, line.size() - 12) : QString(); }

const QStringList kTables = {QStringLiteral("ATable"), QStringLiteral("Table1"), QStringLiteral("Table2"),
                             QStringLiteral("Table3"), QStringLiteral("Table4"), QStringLiteral("Table5"),
                             QStringLiteral("Table6")};

// Records of each data script once loaded.
const int kTableRecords[] = {12000, 36000, 1600, 600, 16, 40};

struct QueryCase {
    int number;
    bool ranged; // P_START and P_STOP, in that order
    int rows;    // with P_START = 1234, P_STOP = 1334
};

const QueryCase kQueries[] = {
    {1, false, 1},     {2, true, 100},   {3, true, 100},   {4, true, 331},    {5, true, 331},
    {6, false, 1600},  {7, false, 12},   {8, false, 31},   {9, true, 91},     {10, false, 64},
    {11, false, 49},   {12, false, 366}, {13, false, 829}, {14, false, 15},   {15, true, 100},
    {16, false, 1199}, {17, false, 246}, {18, false, 391}, {19, false, 40},   {20, false, 1},
    {21, true, 100},   {22, false, 180}, {23, false, 16},  {24, false, 4331}, {25, true, 64},
};

// ---- The files themselves ---------------------------------------------------------------------------

TEST(QueryFiles, EachHoldsOneSelectThatBeginsTheFile)
{
    const QRegularExpression head(QStringLiteral("^SELECT[ \t\r\n]"), QRegularExpression::CaseInsensitiveOption);
    for (const TEngineDescriptor* engine : EngineDescriptors()) {
        for (const QueryCase& c : kQueries) {
            const QString path = QueryFile(*engine, c.number);
            SCOPED_TRACE(path.toStdString());
            const QString text = ReadText(path);
            // Nothing may stand before the keyword: a comment or a blank line makes the statement unknown.
            EXPECT_TRUE(head.match(text).hasMatch());
            EXPECT_FALSE(text.contains(QLatin1String("/*")) || text.contains(QLatin1String("--")));
            EXPECT_FALSE(text.contains(QLatin1Char(';'))) << "one statement, no separator";
            const bool ranged = text.contains(QLatin1String(":P_START"));
            EXPECT_EQ(ranged, c.ranged);
            if (ranged) {
                EXPECT_EQ(text.count(QLatin1String(":P_START")), 1);
                EXPECT_EQ(text.count(QLatin1String(":P_STOP")), 1);
                EXPECT_LT(text.indexOf(QLatin1String(":P_START")), text.indexOf(QLatin1String(":P_STOP")));
            }
        }
    }
}

TEST(QueryFiles, AdvantageFolderHoldsEveryQueryButTheSharedOnes)
{
    for (int n = 1; n <= 25; ++n) {
        const bool present = QFileInfo::exists(ScriptsFolder() + QStringLiteral("Advantage/Query%1.SQL").arg(n));
        EXPECT_EQ(present, HasAdvantageForm(n)) << "Query" << n;
    }
}

TEST(TableScripts, DropLinesComeFirstAndNameEveryTestTable)
{
    for (const TEngineDescriptor* engine : EngineDescriptors()) {
        const QString path = TableScriptOf(*engine);
        SCOPED_TRACE(path.toStdString());
        const QStringList lines = ReadLines(path);
        ASSERT_GT(lines.size(), kTables.size());
        QStringList dropped, created;
        for (int i = 0; i < lines.size(); ++i) {
            if (IsDropLine(lines[i])) {
                EXPECT_LT(i, kTables.size()) << "a drop line after the first statements: " << lines[i].toStdString();
                dropped << DropLineTable(lines[i]);
            } else {
                const QRegularExpressionMatch m =
                    QRegularExpression(QStringLiteral("^CREATE TABLE (\\w+) \\(")).match(lines[i]);
                if (m.hasMatch())
                    created << m.captured(1);
            }
        }
        EXPECT_EQ(dropped, kTables);
        EXPECT_EQ(created, kTables);
    }
}

TEST(DataScripts, OneInsertPerLineForItsOwnTable)
{
    for (int j = 1; j <= 6; ++j) {
        const QString path = ScriptsFolder() + QStringLiteral("Table%1.SQL").arg(j);
        SCOPED_TRACE(path.toStdString());
        const QStringList lines = ReadLines(path);
        EXPECT_EQ(lines.size(), kTableRecords[j - 1]);
        const QString prefix = QStringLiteral("INSERT INTO Table%1 (").arg(j);
        for (const QString& line : lines)
            if (!line.startsWith(prefix)) {
                ADD_FAILURE() << "not an INSERT into its table: " << line.toStdString();
                break;
            }
    }
}

// ---- The scripts and queries on each engine -----------------------------------------------------------

class QueryFilesOnEngine : public ::testing::TestWithParam<EngineContext> {
protected:
    void SetUp() override
    {
        engine = GetParam().open(folder.sub(QStringLiteral("db")));
        ops.CurrentEngine = engine.get();
    }
    void TearDown() override
    {
        if (engine) {
            engine->MainDataSet()->Close();
            engine->LookupDataSet()->Close();
        }
        engine.reset();
    }

    TDataSet& q() { return *engine->MainDataSet(); }

    // Runs a script line by line as the data load does: drop lines of missing tables skipped (table script),
    // data lines in transactions of 250. Returns false after reporting the first failing line.
    bool RunScript(const QString& path, bool tableScript)
    {
        const QStringList lines = ReadLines(path);
        const int batch = 250;
        for (int first = 0; first < lines.size(); first += batch) {
            const int last = std::min<int>(first + batch, int(lines.size()));
            if (!tableScript)
                ops.StartBenchTransaction();
            for (int i = first; i < last; ++i) {
                const QString& line = lines[i];
                if (tableScript && IsDropLine(line) && !ops.TableExists(DropLineTable(line)))
                    continue;
                try {
                    q().SetSQLText(line);
                    q().ExecSQL();
                } catch (const EDatabaseError& e) {
                    if (!tableScript)
                        ops.RollbackBenchTransaction();
                    ADD_FAILURE() << path.toStdString() << " line " << i + 1 << ": " << e.what() << "\n"
                                  << line.toStdString();
                    return false;
                }
            }
            if (!tableScript)
                ops.CommitBenchTransaction();
        }
        return true;
    }

    QString TableScript() const { return TableScriptOf(*GetParam().engine); }

    TempFolder folder;
    std::unique_ptr<TEngineBackEnd> engine;
    TEngineOperations ops;
};

TEST_P(QueryFilesOnEngine, ScriptsBuildTheTestTablesAndEveryQueryReturnsItsRows)
{
    // The first run finds no table and skips every drop; the second drops the empty tables it made.
    ASSERT_TRUE(RunScript(TableScript(), true));
    ASSERT_TRUE(RunScript(TableScript(), true));
    for (const QString& table : kTables)
        EXPECT_EQ(ops.TableRecordCount(table), 0) << table.toStdString();

    for (int j = 1; j <= 6; ++j)
        ASSERT_TRUE(RunScript(ScriptsFolder() + QStringLiteral("Table%1.SQL").arg(j), false));
    for (int j = 1; j <= 6; ++j)
        EXPECT_EQ(ops.TableRecordCount(QStringLiteral("Table%1").arg(j)), kTableRecords[j - 1]) << "Table" << j;

    for (const QueryCase& c : kQueries) {
        const QString path = QueryFile(*GetParam().engine, c.number);
        SCOPED_TRACE(path.toStdString());
        // The test reads a query as its lines, each ended by CR LF.
        QString text;
        for (const QString& line : ReadLines(path))
            text += line + QStringLiteral("\r\n");
        try {
            q().SetSQLText(text);
            const bool ranged = q().Params.Count() >= 1 && q().Params[0].Name == QLatin1String("P_START");
            EXPECT_EQ(ranged, c.ranged);
            if (ranged) {
                ASSERT_EQ(q().Params.Count(), 2);
                EXPECT_EQ(q().Params[1].Name, QStringLiteral("P_STOP"));
                q().Params[0].SetAsInteger(1234);
                q().Params[1].SetAsInteger(1334);
            }
            q().Prepare();
            q().Open();
            EXPECT_GT(q().FieldCount(), 0);
            EXPECT_EQ(q().RecordCount(), c.rows);
            q().Close();
            q().UnPrepare();
        } catch (const EDatabaseError& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

INSTANTIATE_FOR_ALL_ENGINES(QueryFilesOnEngine);

} // namespace
