// Files from outside, as an attacker or an unlucky user would hand them over: paths that name a device, a
// FIFO, a folder or a link to nothing, against every writer and reader; records whose figures cannot be
// true; names long enough to blow up a table; texts that a spreadsheet would run.
#include "results/Csv.h"
#include "results/RunComparison.h"
#include "results/RunRecordJson.h"
#include "results/SpanCsv.h"
#include "results/StepStatistics.h"
#include "results/StoredRuns.h"
#include "rtl/Exceptions.h"
#include "rtl/Files.h"
#include "support/ProgramRun.h"
#include "support/TempFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// What a path names, as lstat and stat see it: so a test can show that nothing was replaced.
QString kindOf(const QString& path)
{
    struct stat l {
    }, s{};
    const QByteArray name = QFile::encodeName(path);
    if (lstat(name.constData(), &l) != 0)
        return QStringLiteral("nothing");
    QString kind = S_ISLNK(l.st_mode) ? QStringLiteral("link to ") : QString();
    if (stat(name.constData(), &s) != 0)
        return kind + QStringLiteral("nothing");
    if (S_ISCHR(s.st_mode))
        return kind + QStringLiteral("device %1,%2").arg(major(s.st_rdev)).arg(minor(s.st_rdev));
    if (S_ISFIFO(s.st_mode))
        return kind + QStringLiteral("fifo");
    if (S_ISDIR(s.st_mode))
        return kind + QStringLiteral("folder");
    return kind + QStringLiteral("file of %1 bytes").arg(s.st_size);
}

// A path that names no regular file, and the reason every reader and writer gives for it.
struct Hostile {
    const char* kind;
    std::function<bool(const QString& path)> make; // false when this machine cannot make it (mknod as a user)
    const char* reason;
};

const Hostile kHostile[] = {
    // /dev/null's numbers: should anything write to it, nothing is lost.
    {"device",
     [](const QString& p) { return mknod(QFile::encodeName(p).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
     "a device, not a regular file"},
    {"fifo", [](const QString& p) { return mkfifo(QFile::encodeName(p).constData(), 0666) == 0; },
     "a FIFO (named pipe), not a regular file"},
    {"folder", [](const QString& p) { return QDir().mkdir(p); }, "a folder, not a file"},
    {"link to a device", [](const QString& p) { return QFile::link(QStringLiteral("/dev/zero"), p); },
     "a device, not a regular file"},
    {"link to nothing", [](const QString& p) { return QFile::link(p + QStringLiteral(".gone"), p); },
     "a symbolic link to nothing"},
};

// Each hostile path of the table made in the folder under the name; the ones this machine can make.
std::vector<std::pair<const Hostile*, QString>> makeHostile(const TempFolder& folder, const QString& suffix)
{
    std::vector<std::pair<const Hostile*, QString>> made;
    for (const Hostile& h : kHostile) {
        const QString path = folder.sub(QString::fromLatin1(h.kind).replace(u' ', u'-') + suffix);
        if (h.make(path))
            made.emplace_back(&h, path);
        else
            EXPECT_NE(geteuid(), 0u) << "root could not make the " << h.kind;
    }
    return made;
}

TRunRecord sampleRecord(const QString& test = QStringLiteral("SQL Insert Test"))
{
    TRunRecord r;
    r.run.id = QStringLiteral("00000000-0000-0000-0000-000000000001");
    r.run.start = r.run.end = QDateTime::currentDateTimeUtc();
    r.run.programVersion = QStringLiteral("1.0.0.100");
    r.run.test = test;
    r.engine.slot = QStringLiteral("DBISAM");
    r.engine.engine = QStringLiteral("SQLite");
    r.spans = {{QStringLiteral("Insert"), TSpanKind::Prepare, 0, 1.5, 0},
               {QStringLiteral("Insert"), TSpanKind::Batch, 1, 10, 250},
               {QStringLiteral("Insert"), TSpanKind::Batch, 2, 12, 250}};
    r.steps = RunStatistics(r.spans);
    return r;
}

class HostileFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "hostile_files_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    QString writeJson(const QString& name, const QJsonDocument& doc)
    {
        QFile f(folder.sub(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(doc.toJson());
        return f.fileName();
    }
    TempFolder folder;

private:
    std::unique_ptr<QCoreApplication> app_;
};

TEST_F(HostileFiles, WritersRefuseWhatIsNoRegularFileAndLeaveItAsItWas)
{
    for (const auto& [h, path] : makeHostile(folder, QStringLiteral(".out"))) {
        SCOPED_TRACE(h->kind);
        const QString before = kindOf(path);
        QString error;
        EXPECT_FALSE(WriteWholeFile(path, "new", error));
        EXPECT_EQ(error, QLatin1String(h->reason));
        for (const QIODevice::OpenMode mode : {QIODevice::Truncate, QIODevice::Append}) {
            QFile file(path);
            EXPECT_FALSE(OpenOutputFile(file, QIODevice::WriteOnly | mode, error));
            EXPECT_EQ(error, QLatin1String(h->reason));
        }
        // The run command looks at its outputs before any test takes its time.
        for (const char* option : {"--json", "--csv", "--log"}) {
            const ProgramOutcome o = RunProgram({"run", "--engine", "sqlite", "--test", "insert", "--database",
                                                 folder.sub(QStringLiteral("db")), QLatin1String(option), path});
            EXPECT_EQ(o.exitCode, 2) << option;
            EXPECT_TRUE(o.err.startsWith(QStringLiteral("tarnwick run: cannot write %1: %2").arg(path, h->reason)))
                << o.err.toStdString();
            EXPECT_FALSE(QFileInfo::exists(folder.sub(QStringLiteral("db"))));
        }
        EXPECT_EQ(kindOf(path), before);
    }
}

TEST_F(HostileFiles, WritersWriteNewFilesRegularFilesAndTheTargetsOfLinks)
{
    // A new name.
    QString error;
    const QString fresh = folder.sub(QStringLiteral("new.json"));
    ASSERT_TRUE(WriteWholeFile(fresh, "one", error)) << error.toStdString();
    EXPECT_EQ(kindOf(fresh), QStringLiteral("file of 3 bytes"));
    // A replaced file keeps its permissions; a link to a file writes the file and stays a link.
    ASSERT_EQ(chmod(QFile::encodeName(fresh).constData(), 0600), 0);
    const QString link = folder.sub(QStringLiteral("link.json"));
    ASSERT_TRUE(QFile::link(fresh, link));
    ASSERT_TRUE(WriteWholeFile(link, "three", error)) << error.toStdString();
    EXPECT_EQ(kindOf(link), QStringLiteral("link to file of 5 bytes"));
    EXPECT_EQ(QFileInfo(fresh).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
    // In place: appended to, then truncated.
    QFile append(link);
    ASSERT_TRUE(OpenOutputFile(append, QIODevice::WriteOnly | QIODevice::Append, error)) << error.toStdString();
    append.write("++");
    append.close();
    EXPECT_EQ(kindOf(fresh), QStringLiteral("file of 7 bytes"));
    QFile truncate(fresh);
    ASSERT_TRUE(OpenOutputFile(truncate, QIODevice::WriteOnly | QIODevice::Truncate, error)) << error.toStdString();
    truncate.close();
    EXPECT_EQ(kindOf(fresh), QStringLiteral("file of 0 bytes"));
    // A folder that is not there.
    EXPECT_FALSE(WriteWholeFile(folder.sub(QStringLiteral("missing/x.json")), "x", error));
    EXPECT_EQ(error, QStringLiteral("its folder does not exist"));
}

TEST_F(HostileFiles, ReadersTakeOnlyRegularFilesWithinTheirLimit)
{
    const QString good = folder.sub(QStringLiteral("good.json"));
    QString error;
    ASSERT_TRUE(WriteRunRecord(good, sampleRecord(), error));
    auto hostile = makeHostile(folder, QStringLiteral(".json"));
    // Larger than a record may be, whatever its size: a sparse file of 64 MB and one byte.
    const QString large = folder.sub(QStringLiteral("large.json"));
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(kLargestRecordFile + 1));
    }
    const Hostile tooLarge{"too large", nullptr, "larger than 64 MB"};
    hostile.emplace_back(&tooLarge, large);

    for (const auto& [h, path] : hostile) {
        SCOPED_TRACE(h->kind);
        TRunRecord r;
        EXPECT_FALSE(ReadRunRecord(path, r, error));
        EXPECT_EQ(error, QLatin1String(h->reason));
        const ProgramOutcome o = RunProgram({"compare", path, good});
        EXPECT_EQ(o.exitCode, 2);
        EXPECT_TRUE(o.err.startsWith(QStringLiteral("tarnwick compare: %1: %2").arg(path, h->reason)))
            << o.err.toStdString();
    }
    EXPECT_THROW(ReadWholeFile(folder.sub(QStringLiteral("fifo.json"))), EFileError);

    // The window's list: the good record first, every other name listed as unreadable with its reason.
    const std::vector<TStoredRun> runs = ListStoredRuns(folder.path());
    ASSERT_EQ(runs.size(), hostile.size() + 1);
    EXPECT_TRUE(runs[0].readable);
    for (size_t i = 1; i < runs.size(); ++i) {
        EXPECT_FALSE(runs[i].readable);
        const auto it =
            std::find_if(hostile.begin(), hostile.end(), [&](const auto& h) { return h.second == runs[i].fileName; });
        ASSERT_NE(it, hostile.end()) << runs[i].fileName.toStdString();
        EXPECT_EQ(runs[i].error, QLatin1String(it->first->reason));
    }
}

TEST_F(HostileFiles, RecordsWhoseFiguresCannotBeTrueAreUnreadable)
{
    const QJsonObject good = RunRecordToJson(sampleRecord());
    // Each case changes one figure of the good record.
    const struct {
        const char* name;
        std::function<void(QJsonObject& spans0, QJsonObject& steps0)> change;
        const char* reason;
    } cases[] = {
        {"negative span", [](QJsonObject& s, QJsonObject&) { s["ms"] = -5; }, "span 1: \"ms\" is -5, not a figure"},
        {"negative average", [](QJsonObject&, QJsonObject& t) { t["average_ms"] = -5; },
         "step 1: \"average_ms\" is -5"},
        {"huge figure", [](QJsonObject&, QJsonObject& t) { t["max_ms"] = 1e308; },
         "step 1: \"max_ms\" is 1e+308, but its spans give 12"},
        {"count that disagrees", [](QJsonObject&, QJsonObject& t) { t["count"] = 7; },
         "step 1: \"count\" is 7, but its spans give 2"},
        {"total that disagrees", [](QJsonObject&, QJsonObject& t) { t["total_ms"] = 3; },
         "step 1: \"total_ms\" is 3, but its spans give 23.5"},
        {"index beyond a count", [](QJsonObject& s, QJsonObject&) { s["index"] = 1e308; },
         "span 1: \"index\" is 1e+308, not a whole number"},
        {"records not whole", [](QJsonObject& s, QJsonObject&) { s["records"] = 2.5; },
         "span 1: \"records\" is 2.5, not a whole number"},
        {"spans beyond a figure", [](QJsonObject& s, QJsonObject&) { s["ms"] = 1.7e308; },
         "step 1: its spans add up beyond"},
        {"step the spans do not make", [](QJsonObject&, QJsonObject& t) { t["step"] = "Update"; },
         "step 1 is not the step its spans name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject o = good;
        QJsonArray spans = o["spans"].toArray(), steps = o["steps"].toArray();
        QJsonObject span = spans[0].toObject(), step = steps[0].toObject();
        c.change(span, step);
        spans[0] = span;
        steps[0] = step;
        o["spans"] = spans;
        o["steps"] = steps;
        // The huge span stays consistent in its steps: the statistics of a span of 1.7e308 overflow.
        if (QLatin1String(c.name) == QLatin1String("spans beyond a figure")) {
            spans[1] = span;
            o["spans"] = spans;
        }
        TRunRecord r;
        QString error;
        EXPECT_FALSE(RunRecordFromJson(o, r, error));
        EXPECT_TRUE(error.startsWith(QLatin1String(c.reason))) << error.toStdString();
        // compare refuses it rather than calling a negative time a success.
        const QString file = writeJson(QStringLiteral("bad.json"), QJsonDocument(o));
        const QString base = writeJson(QStringLiteral("base.json"), QJsonDocument(good));
        const ProgramOutcome out = RunProgram({"compare", base, file});
        EXPECT_EQ(out.exitCode, 2);
        EXPECT_TRUE(out.err.contains(QLatin1String(c.reason))) << out.err.toStdString();
    }
    TRunRecord r;
    QString error;
    EXPECT_TRUE(RunRecordFromJson(good, r, error)) << error.toStdString();
}

TEST_F(HostileFiles, CompareTableGrowsWithTheStepsNotWithTheWidestName)
{
    TRunRecord r = sampleRecord();
    const QString longName(1024 * 1024, u'x');
    r.spans.clear();
    for (int i = 0; i < 300; ++i)
        r.spans.push_back({i == 7 ? longName : QStringLiteral("Step %1").arg(i), TSpanKind::Execute, 1, 1, 1});
    r.steps = RunStatistics(r.spans);
    QString error;
    const QString file = folder.sub(QStringLiteral("long.json"));
    ASSERT_TRUE(WriteRunRecord(file, r, error));
    const ProgramOutcome o = RunProgram({"compare", file, file});
    EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    EXPECT_EQ(o.out.count(u'\n'), 302); // a header, the 300 steps and the summary
    EXPECT_LT(o.out.size(), 40000);
    EXPECT_TRUE(o.out.contains(QString(47, u'x') + QChar(0x2026)));
    // The whole name stays in the records' other outputs.
    EXPECT_TRUE(SpansCsv(r).contains(longName));
}

TEST_F(HostileFiles, CsvTextsThatASpreadsheetWouldRunAreLedByAQuote)
{
    const struct {
        const char* text;
        const char* field;
    } cases[] = {
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"+1+1", "'+1+1"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1:A2)", "'@SUM(A1:A2)"},
        {"\tx", "'\tx"},
        {"\rx", "\"'\rx\""},
        {"-5", "-5"},
        {"+1.5e3", "+1.5e3"},
        {"Query 7", "Query 7"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvField(QString::fromLatin1(c.text)), QString::fromLatin1(c.field)) << c.text;
    TRunRecord r = sampleRecord(QStringLiteral("=1+1"));
    const std::vector<QStringList> rows = ParseCsv(SpansCsv(r));
    ASSERT_GE(rows.size(), 2u);
    EXPECT_TRUE(rows[1].contains(QStringLiteral("'=1+1")));
    EXPECT_TRUE(rows[1].contains(QStringLiteral("1.5"))); // numbers stay numbers
}

} // namespace
