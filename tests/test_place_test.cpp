// Where a test runs and what happens to the SQL editor's text, through the real window on real engines.
// The tests work in the engine's own database folder: when the window is connected elsewhere (another
// folder, or a remote server named by a connection file), a test asks first, once per connection, naming
// both places and the way to test the other; its log block names the database it ran on. An engine switch,
// a database switch and a cancelled connect never drop typed SQL without asking.
#include "cli/RunCommand.h"
#include "db/DataSet.h"
#include "db/postgres/PgConnectionFile.h"
#include "db/postgres/server/PgLocalServer.h"
#include "engines/EngineBackEnd.h"
#include "results/RunRecorder.h"
#include "support/EngineContext.h"
#include "support/SilentServer.h"
#include "support/WindowFixture.h"
#include "window/InpDlg.h"
#include "window/pages/PageControls.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>

// Texts in failure messages as text.
QT_BEGIN_NAMESPACE
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

class Place : public WindowFixture {
protected:
    void pickEngine(int index)
    {
        WindowFrame(*form).engineCombo()->setCurrentIndex(index);
        form->Guarded([this] { form->DBEngineComboChange(); });
    }
    void changeDatabase(const QString& folder)
    {
        dialogs.folderAnswers = {folder};
        Trigger("ac_DataDatabase");
    }
    void writeConnectionFile(const QString& folder, const QString& text)
    {
        QDir().mkpath(folder);
        QFile file(db::pgConnectionFilePath(folder));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8() + '\n');
    }
    // Starts the SQL Insert Test with the record count given when it asks for one.
    void startInsert(int records)
    {
        dialogs.inputAnswers.push_back([records](TInputDlg& d) {
            d.Edit1->setText(QString::number(records));
            return true;
        });
        RunJob("ac_TestsInsertTest");
    }
    // The lines of the log block the last test wrote.
    QStringList lastLogBlock() const
    {
        const QStringList lines = PaneLines(LogPage(*form).memo());
        int header = int(lines.size()) - 1;
        while (header > 0 && !lines[header].startsWith(QLatin1String("[ ")))
            --header;
        return lines.mid(header);
    }
    // Clicks Cancel while the next connect waits on the silent server.
    void cancelNextConnect(SilentServer& silent, bool& cancelled)
    {
        auto armed = std::make_shared<bool>(false);
        QObject::connect(
            form.get(), &TMainForm::ConnectStarted, form.get(),
            [this, &silent, &cancelled, armed] {
                if (*armed)
                    return;
                *armed = true;
                auto* check = new QTimer(form.get());
                QObject::connect(check, &QTimer::timeout, [this, &silent, &cancelled, check] {
                    if (!silent.reached())
                        return;
                    check->deleteLater();
                    cancelled = true;
                    WindowFrame(*form).cancelButton()->click();
                });
                check->start(0);
            },
            Qt::QueuedConnection);
    }
};

// ---- where the tests run ----

TEST_F(Place, AwayFromItsFolderATestAsksOncePerConnectionNamingBothPlaces)
{
    // DBISAM in another folder: the test asks, naming the engine's folder, the folder in use and the run
    // command that tests the folder in use; No leaves everything as it was, Yes runs the test in the
    // engine's folder and logs which database it ran on.
    TMainForm& f = Start();
    const QString own = appFolder() + QStringLiteral("Data/DBISAM");
    exec(QStringLiteral("CREATE TABLE ATable (ID INTEGER PRIMARY KEY, SField1 VARCHAR(40), SField2 VARCHAR(40), "
                        "SField3 VARCHAR(40), SField4 VARCHAR(40), SField5 VARCHAR(40), SField6 VARCHAR(40), "
                        "SField7 VARCHAR(40), SField8 VARCHAR(40), TLastUpdate TIMESTAMP)"));
    const QString other = app.sub(QStringLiteral("My Bench"));
    QDir().mkpath(other);
    changeDatabase(other);
    ASSERT_EQ(f.DatabasePath, other);

    dialogs.boxAnswers = {mbNo};
    Trigger("ac_TestsInsertTest");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const AskedBox asked = dialogs.boxes[0];
    EXPECT_EQ(asked.type, TMsgType::Warning);
    EXPECT_EQ(asked.buttons, mbYes | mbNo);
    EXPECT_EQ(asked.defaultButton, mbNo);
    EXPECT_EQ(asked.text,
              QStringLiteral("Tests work in this engine's own database folder:\r\n    %1\r\nThe window is connected "
                             "to:\r\n    %2\r\n\r\nTo test %2, run the tests without the window:\r\n    tarnwick run "
                             "--engine dbisam --database '%2'\r\n\r\nRun the test in %1?")
                  .arg(own, other));
    EXPECT_FALSE(f.Busy);
    EXPECT_EQ(f.DatabasePath, other);
    EXPECT_TRUE(LogPage(f).memo()->toPlainText().isEmpty());

    dialogs.boxAnswers = {mbYes};
    startInsert(3);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].text, asked.text);
    EXPECT_FALSE(f.JobFailed);
    const QStringList block = lastLogBlock();
    ASSERT_EQ(block.size(), 3) << block.join(u'\n').toStdString();
    EXPECT_EQ(block[0], QStringLiteral("[ SQL Insert Test ]"));
    EXPECT_EQ(block[1], QStringLiteral("  Database: %1/tarnwick.sqlite3 (embedded)").arg(own));
    EXPECT_EQ(f.RunRecorder().LastRecord().engine.folder, own);
    EXPECT_EQ(f.DatabasePath, other); // back to the folder in use

    // Agreed for this connection: the next test asks nothing.
    startInsert(2);
    EXPECT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_FALSE(f.JobFailed);

    // A new connect asks again; in the engine's own folder nothing is asked.
    changeDatabase(own);
    changeDatabase(other);
    dialogs.boxAnswers = {mbNo};
    Trigger("ac_TestsInsertTest");
    EXPECT_EQ(dialogs.boxes.size(), 3u);
    changeDatabase(own);
    startInsert(1);
    EXPECT_EQ(dialogs.boxes.size(), 3u);
    EXPECT_TRUE(dialogs.AllUsed());
}

TEST_F(Place, ConnectedToARemoteServerTheQuestionNamesItAndTheTestSaysLocalServer)
{
    // The window on the Advantage slot, Change Database to a folder whose connection file names a server:
    // the caption says ADS. The test runs on the private server of the engine's own folder, and its question,
    // log line and run record say so.
    TMainForm& f = Start();
    f.DataFolder = QFileInfo(PostgresTestFolder()).path() + QLatin1Char('/');
    pickEngine(2);
    const QString own = f.DatabasePath;
    ASSERT_EQ(own, PostgresTestFolder());
    exec(QStringLiteral("DROP TABLE IF EXISTS ATable"));
    exec(PostgresContext().createATable());

    const std::shared_ptr<db::PgLocalServer> server = db::PgLocalServer::acquire(PostgresTestFolder());
    QString connection;
    for (const auto& [key, value] : server->connectionParams())
        connection += QStringLiteral("%1='%2' ").arg(QString::fromUtf8(key), QString::fromUtf8(value));
    const QString remote = app.sub(QStringLiteral("Remote"));
    writeConnectionFile(remote, connection.trimmed());
    changeDatabase(remote);
    ASSERT_EQ(f.DatabasePath, remote);
    ASSERT_EQ(f.windowTitle(), QStringLiteral("Tarnwick  (Advantage ADS 5.7)"));
    const QString target = f.CurrentEngine()->ConnectTarget(remote);
    ASSERT_NE(target, remote);

    // TARNWICK_TEST_GRABS names a folder for pictures of the question, as the window would show it, and of
    // the log after the test.
    const QString grabs = qEnvironmentVariable("TARNWICK_TEST_GRABS");
    if (!grabs.isEmpty()) {
        f.resize(650, 450);
        dialogs.whileAsking = [&](const AskedBox& asked) {
            QMessageBox box(QMessageBox::Warning, asked.caption, asked.text, QMessageBox::Yes | QMessageBox::No, &f);
            box.show();
            box.grab().save(grabs + QStringLiteral("/test-place-question.png"));
        };
    }
    for (const int answer : {mbNo, mbYes}) {
        SCOPED_TRACE(answer == mbYes ? "Yes" : "No");
        dialogs.boxes.clear();
        dialogs.boxAnswers = {answer};
        if (answer == mbYes)
            startInsert(4);
        else
            Trigger("ac_TestsInsertTest");
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text,
                  QStringLiteral("Tests work in this engine's own database folder:\r\n    %1\r\nThe window is "
                                 "connected to:\r\n    the remote server %2, named by the connection.conf in %3\r\n\r\n"
                                 "To test that server from the window, put a copy of its connection.conf into %1. "
                                 "Or test it without the window:\r\n    tarnwick run --engine advantage --database "
                                 "%3\r\n\r\nRun the test in %1?")
                      .arg(own, target, remote));
        EXPECT_EQ(f.DatabasePath, remote);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Tarnwick  (Advantage ADS 5.7)"));
    }
    EXPECT_FALSE(f.JobFailed);
    const QStringList block = lastLogBlock();
    ASSERT_EQ(block.size(), 3) << block.join(u'\n').toStdString();
    EXPECT_EQ(
        block[1],
        QStringLiteral("  Database: %1 in %2 (local server)").arg(f.RunRecorder().LastRecord().engine.database, own));
    EXPECT_EQ(f.RunRecorder().LastRecord().engine.connection, QStringLiteral("local server"));
    if (!grabs.isEmpty()) {
        WindowFrame(f).notebook()->setCurrentWidget(LogPage(f).sheet());
        f.grab().save(grabs + QStringLiteral("/test-place-log.png"));
    }
    EXPECT_EQ(f.RunRecorder().LastRecord().engine.folder, own);
    exec(QStringLiteral("DROP TABLE ATable"));
}

TEST_F(Place, TheRunCommandPrintsTheDatabaseLineItsRecordAgreesWith)
{
    const QString database = app.sub(QStringLiteral("Run Bench"));
    {
        const EngineContext sqlite = SqliteContext();
        std::unique_ptr<TEngineBackEnd> engine = sqlite.open(database);
        engine->MainDataSet()->SetSQLText(sqlite.createATable());
        engine->MainDataSet()->ExecSQL();
    }
    const QString json = app.sub(QStringLiteral("runs.json"));
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    const int code = RunRunCommand({QStringLiteral("--engine"), QStringLiteral("dbisam"), QStringLiteral("--database"),
                                    database, QStringLiteral("--test"), QStringLiteral("insert"),
                                    QStringLiteral("--records"), QStringLiteral("5"), QStringLiteral("--json"), json},
                                   ProgramFolders(appFolder()), outStream, errStream);
    ASSERT_EQ(code, 0) << err.toStdString();
    const QString line = QStringLiteral("  Database: %1/tarnwick.sqlite3 (embedded)").arg(database);
    EXPECT_TRUE(out.startsWith(QStringLiteral("[ SQL Insert Test ]\n%1\n").arg(line))) << out.toStdString();
    QFile file(json);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject engine =
        QJsonDocument::fromJson(file.readAll()).array().at(0).toObject().value(QStringLiteral("engine")).toObject();
    EXPECT_EQ(engine.value(QStringLiteral("connection")).toString(), QStringLiteral("embedded"));
    EXPECT_EQ(engine.value(QStringLiteral("database")).toString(), QStringLiteral("%1/tarnwick.sqlite3").arg(database));
}

// ---- the SQL editor's text ----

TEST_F(Place, TypedSQLIsAskedForBeforeAnEngineOrDatabaseSwitchDropsIt)
{
    TMainForm& f = Start();
    const QString typed = QStringLiteral("select * from Typed");
    const QString saved = appFolder() + QStringLiteral("SQL/typed.SQL");
    const QString other = app.sub(QStringLiteral("Other"));
    QDir().mkpath(other);
    struct Case {
        const char* path; // "engine" or "database"
        int answer;
        const char* saveAs; // the Save As answer after Yes; nullptr: none asked
        bool switched;
    };
    const Case cases[] = {
        {"engine", mbCancel, nullptr, false}, {"engine", mbYes, "", false},
        {"engine", mbNo, nullptr, true},      {"database", mbCancel, nullptr, false},
        {"database", mbYes, "", false},       {"database", mbYes, "typed.SQL", true},
        {"database", mbNo, nullptr, true},    {"engine", mbYes, "typed.SQL", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.answer) + (c.saveAs ? c.saveAs : "-"));
        const bool engine = QLatin1String(c.path) == QLatin1String("engine");
        const QString enginesBefore = f.CurrentEngine()->Name, folderBefore = f.DatabasePath;
        QFile::remove(saved);
        SqlPage(f).memo()->setPlainText(typed);
        dialogs.boxes.clear();
        dialogs.boxAnswers = {c.answer};
        if (c.saveAs)
            dialogs.fileAnswers = {*c.saveAs ? saved : QString()};
        if (engine)
            pickEngine(f.EngineIndex == 0 ? 1 : 0);
        else
            changeDatabase(f.DatabasePath == other ? f.DataFolder + f.EngineFolderName : other);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].caption, QStringLiteral("Save file as"));
        EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("New.SQL has changed.\r\nDo you want to save the changes?"));
        EXPECT_EQ(dialogs.boxes[0].buttons, mbYes | mbNo | mbCancel);
        EXPECT_TRUE(dialogs.AllUsed());
        EXPECT_EQ(f.CurrentEngine()->Name != enginesBefore || f.DatabasePath != folderBefore, c.switched);
        EXPECT_EQ(WindowFrame(f).engineCombo()->currentIndex(), f.EngineIndex);
        if (c.switched) {
            EXPECT_TRUE(SqlPage(f).memo()->toPlainText().isEmpty());
            EXPECT_EQ(f.SQLFileName, QStringLiteral("New.SQL"));
        } else {
            EXPECT_EQ(SqlPage(f).memo()->toPlainText(), typed);
            EXPECT_EQ(f.SQLFileName, QStringLiteral("New.SQL"));
            EXPECT_TRUE(f.SQLModified);
        }
        QFile file(saved);
        EXPECT_EQ(file.exists(), c.saveAs && *c.saveAs);
        if (file.open(QIODevice::ReadOnly)) {
            EXPECT_EQ(file.readAll(), typed.toUtf8() + "\r\n");
        }
    }

    // Nothing typed, or a query as the picker loaded it: nothing to ask.
    SqlPage(f).memo()->clear();
    dialogs.boxes.clear();
    pickEngine(1);
    Choose(SqlPage(f).queryCombo(), 2);
    ASSERT_FALSE(SqlPage(f).memo()->toPlainText().isEmpty());
    pickEngine(0);
    // (Loading a query with a range counts Table1 for it, which does not exist here: that error is told.)
    for (const AskedBox& box : dialogs.boxes)
        EXPECT_NE(box.caption, QStringLiteral("Save file as")) << box.text.toStdString();
    EXPECT_EQ(f.CurrentEngine()->Name, QStringLiteral("DBISAM"));
}

TEST_F(Place, ACancelledConnectKeepsTheSQLText)
{
    // Change Database to a server that never answers, and the Advantage slot's own folder naming it: the
    // text typed before comes back when the connect is cancelled, whatever the question's answer was.
    SilentServer silent;
    ASSERT_NE(silent.port(), 0);
    TMainForm& f = Start();
    const QString conf = QStringLiteral("host=127.0.0.1 port=%1 dbname=tarnwick user=bench sslmode=disable "
                                        "connect_timeout=600")
                             .arg(silent.port());
    const QString typed = QStringLiteral("select 42");

    // The database switch: Change Database to a folder naming the silent server.
    f.DataFolder = QFileInfo(PostgresTestFolder()).path() + QLatin1Char('/');
    pickEngine(2);
    const QString inUse = f.DatabasePath;
    const QString silentFolder = app.sub(QStringLiteral("Silent"));
    writeConnectionFile(silentFolder, conf);
    SqlPage(f).memo()->setPlainText(typed);
    bool cancelled = false;
    cancelNextConnect(silent, cancelled);
    dialogs.boxAnswers = {mbNo};
    changeDatabase(silentFolder);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(f.DatabasePath, inUse);
    EXPECT_EQ(SqlPage(f).memo()->toPlainText(), typed);
    EXPECT_EQ(f.SQLFileName, QStringLiteral("New.SQL"));
    EXPECT_TRUE(f.SQLModified);

    // The engine switch: the Advantage slot's own folder names the silent server.
    dialogs.boxAnswers = {mbNo}; // the text typed is there again, and asked for
    pickEngine(0);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    const QString ownData = app.sub(QStringLiteral("Data2"));
    f.DataFolder = ownData + QLatin1Char('/');
    writeConnectionFile(ownData + QStringLiteral("/Advantage"), conf);
    SqlPage(f).memo()->setPlainText(typed);
    cancelled = false;
    cancelNextConnect(silent, cancelled);
    dialogs.boxAnswers = {mbNo};
    pickEngine(2);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(dialogs.boxes.size(), 3u);
    EXPECT_EQ(SqlPage(f).memo()->toPlainText(), typed);
    EXPECT_TRUE(f.SQLModified);
    EXPECT_TRUE(dialogs.AllUsed());
}

} // namespace
