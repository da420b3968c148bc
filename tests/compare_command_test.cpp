// The compare command, run as the program itself: the table of steps, the exit code of each outcome
// (faster, equal, slower, a step missing, several files on a side), and bad arguments.
#include "results/RunRecordJson.h"
#include "results/StepStatistics.h"
#include "support/TempFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// A record of the SQL Insert Test whose steps have these averages: one execute span each.
TRunRecord record(const std::map<QString, double>& steps)
{
    TRunRecord r;
    r.run.id = QStringLiteral("00000000-0000-0000-0000-000000000001");
    r.run.start = r.run.end = QDateTime::currentDateTimeUtc();
    r.run.programVersion = QStringLiteral("1.0.0.100");
    r.run.test = QStringLiteral("SQL Insert Test");
    r.engine.slot = QStringLiteral("DBISAM");
    r.engine.engine = QStringLiteral("SQLite");
    for (const auto& [step, ms] : steps)
        r.spans.push_back({step, TSpanKind::Execute, 1, ms, 10});
    r.steps = RunStatistics(r.spans);
    return r;
}

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome compare(const QStringList& args)
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tarnwick"), QStringList{"compare"} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

class CompareCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "compare_command_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    QString write(const QString& name, const TRunRecord& r)
    {
        const QString file = folder.sub(name);
        QString error;
        EXPECT_TRUE(WriteRunRecord(file, r, error)) << error.toStdString();
        return file;
    }
    TempFolder folder;

private:
    std::unique_ptr<QCoreApplication> app_;
};

TEST_F(CompareCommand, ExitsOneWhenAStepIsSlowerOrMissing)
{
    const QString base = write(QStringLiteral("base.json"), record({{"Insert", 100}, {"Prepare", 10}}));
    struct Case {
        const char* name;
        std::map<QString, double> fresh;
        QStringList options;
        int exitCode;
        const char* insertLine; // the table's line of the Insert step, with its spaces made single
    };
    const Case cases[] = {
        {"faster", {{"Insert", 80}, {"Prepare", 10}}, {}, 0, "SQL Insert Test Insert 100.000 80.000 0.80 ok"},
        {"equal", {{"Insert", 100}, {"Prepare", 10}}, {}, 0, "SQL Insert Test Insert 100.000 100.000 1.00 ok"},
        {"within the threshold",
         {{"Insert", 110}, {"Prepare", 10}},
         {},
         0,
         "SQL Insert Test Insert 100.000 110.000 1.10 ok"},
        {"slower",
         {{"Insert", 111}, {"Prepare", 10}},
         {},
         1,
         "SQL Insert Test Insert 100.000 111.000 1.11 SLOWER (> 1.10)"},
        {"slower, a threshold given",
         {{"Insert", 111}, {"Prepare", 10}},
         {"--threshold", "1.2"},
         0,
         "SQL Insert Test Insert 100.000 111.000 1.11 ok"},
        {"a step missing", {{"Prepare", 10}}, {}, 1, "SQL Insert Test Insert 100.000 - - MISSING in new"},
        // A short step slower on both sides under --min-ms is noted and does not fail; one reaching it fails.
        {"slower, both sides under the shortest step that counts",
         {{"Insert", 140}, {"Prepare", 10}},
         {"--min-ms", "150"},
         0,
         "SQL Insert Test Insert 100.000 140.000 1.40 ok (too short to count)"},
        {"slower, the new side reaching the shortest step that counts",
         {{"Insert", 150}, {"Prepare", 10}},
         {"--min-ms=150"},
         1,
         "SQL Insert Test Insert 100.000 150.000 1.50 SLOWER (> 1.10)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString fresh = write(QStringLiteral("new.json"), record(c.fresh));
        const Outcome o = compare(QStringList{base, fresh} + c.options);
        EXPECT_EQ(o.exitCode, c.exitCode) << o.err.toStdString();
        QStringList lines = o.out.split(u'\n', Qt::SkipEmptyParts);
        for (QString& line : lines)
            line = line.simplified();
        ASSERT_EQ(lines.size(), 3) << o.out.toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("test step base ms new ms ratio verdict"));
        EXPECT_EQ(lines[1], QLatin1String(c.insertLine));
    }
}

TEST_F(CompareCommand, CombinesSeveralFilesOfASideByTheirMedian)
{
    // Base: 90, 100 and 400 (a disturbed run) give 100; new: 105 and 125 give 115.
    const QStringList base = {write("b1.json", record({{"Insert", 90}})), write("b2.json", record({{"Insert", 100}})),
                              write("b3.json", record({{"Insert", 400}}))};
    const QStringList fresh = {write("n1.json", record({{"Insert", 105}})),
                               write("n2.json", record({{"Insert", 125}}))};
    Outcome o = compare(QStringList{"--base"} + base + QStringList{"--new"} + fresh + QStringList{"--threshold=1.2"});
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    EXPECT_TRUE(o.out.simplified().contains(QStringLiteral("Insert 100.000 115.000 1.15 ok"))) << o.out.toStdString();
    o = compare(QStringList{"--base"} + base + QStringList{"--new"} + fresh);
    EXPECT_EQ(o.exitCode, 1);
}

TEST_F(CompareCommand, BadArgumentsAndFilesExitTwoWithAMessage)
{
    const QString good = write(QStringLiteral("good.json"), record({{"Insert", 100}}));
    const QString damaged = folder.sub(QStringLiteral("damaged.json"));
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"format\": \"tarnwick-run\", \"run\": {");
    }
    const QString foreign = folder.sub(QStringLiteral("foreign.json"));
    {
        QFile f(foreign);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"name\": \"something else\"}");
    }
    struct Case {
        QStringList args;
        const char* message;
    };
    const Case cases[] = {
        {{good}, "give one base and one new file"},
        {{}, "a base and a new file are needed"},
        {{good, good, good}, "give one base and one new file"},
        {{good, folder.sub("missing.json")}, "missing.json"},
        {{good, damaged}, "not valid JSON"},
        {{good, foreign}, "foreign.json"},
        {{good, good, "--threshold", "fast"}, "the threshold must be a number above 0, not 'fast'"},
        {{good, good, "--threshold", "0"}, "the threshold must be a number above 0"},
        {{good, good, "--verbose"}, "unknown option '--verbose'"},
        {{good, good, "--min-ms", "-1"}, "--min-ms must be a number of 0 or more, not '-1'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Outcome o = compare(c.args);
        EXPECT_EQ(o.exitCode, 2);
        const QString first = o.err.section(u'\n', 0, 0);
        EXPECT_TRUE(first.startsWith(QLatin1String("tarnwick compare: "))) << o.err.toStdString();
        EXPECT_TRUE(first.contains(QLatin1String(c.message))) << o.err.toStdString();
        EXPECT_TRUE(o.err.contains(QLatin1String("Usage:"))
                    || o.err.contains(QLatin1String("tarnwick compare BASE.json")));
        EXPECT_TRUE(o.out.isEmpty());
    }
    // An unknown command: exit 2 and the usage; --help: the usage and 0.
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tarnwick"), {"frobnicate"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).startsWith("tarnwick: unknown command 'frobnicate'"));
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tarnwick"), {"--help"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains("tarnwick compare BASE.json NEW.json"));
}

} // namespace
