// Connecting without holding up the window: a remote server that accepts the connection and never answers,
// reached through Change Database on the Advantage slot. The window's events are served while the connect
// waits, the status bar says where it connects and offers Cancel, and Cancel ends the connect as a failed
// one ends (back to the folder in use).
#include "engines/EngineBackEnd.h"
#include "support/SilentServer.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace {

class Connecting : public WindowFixture {
protected:
    // A folder whose connection file names the listener.
    QString remoteFolder(const QString& name, quint16 port)
    {
        const QString folder = app.sub(name);
        QDir().mkpath(folder);
        QFile conf(folder + QStringLiteral("/connection.conf"));
        EXPECT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write(QStringLiteral("host=127.0.0.1 port=%1 dbname=tarnwick user=bench sslmode=disable "
                                  "connect_timeout=600\n")
                       .arg(port)
                       .toUtf8());
        return folder;
    }
};

TEST_F(Connecting, ASilentServerKeepsTheWindowServedAndCancelEndsTheConnect)
{
    SilentServer silent;
    ASSERT_NE(silent.port(), 0);

    TMainForm& f = Start();
    f.resize(650, 450);
    f.show();
    WindowFrame(f).engineCombo()->setCurrentIndex(2);
    f.Guarded([&] { f.DBEngineComboChange(); });
    ASSERT_EQ(f.CurrentEngine()->Name, QStringLiteral("ADS"));
    const QString inUse = f.DatabasePath;
    const int listed = WindowFrame(f).databaseCombo()->count();
    const QString folder = remoteFolder(QStringLiteral("Silent"), silent.port());

    // While the connect waits: a timer of the window's thread fires, the status bar tells where the
    // connect goes, the rest of the window waits, and Cancel is offered. A connect that waits for the
    // window's thread would never let these run.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    bool seen = false, armed = false;
    QObject::connect(
        &f, &TMainForm::ConnectStarted, &f,
        [&] {
            // Only the connect to the silent server; the folder in use is connected again after it.
            if (armed)
                return;
            armed = true;
            ticker.start(0);
            // Once the listener has the connection, the connect can only wait for an answer.
            QTimer* check = new QTimer(&f);
            QObject::connect(check, &QTimer::timeout, [&, check] {
                if (!silent.reached() || ticks < 20)
                    return;
                check->deleteLater();
                seen = true;
                EXPECT_TRUE(f.Connecting);
                EXPECT_EQ(WindowFrame(f).statusPanel(0)->text(),
                          QStringLiteral(" Connecting to 127.0.0.1:%1...").arg(silent.port()));
                ASSERT_NE(WindowFrame(f).cancelButton(), nullptr);
                EXPECT_TRUE(WindowFrame(f).cancelButton()->isVisible());
                EXPECT_FALSE(f.centralWidget()->isEnabled());
                EXPECT_FALSE(f.menuBar()->isEnabled());
                const QString grabs = qEnvironmentVariable("TARNWICK_TEST_GRABS");
                if (!grabs.isEmpty())
                    f.grab().save(grabs + QStringLiteral("/connecting.png"));
                WindowFrame(f).cancelButton()->click();
            });
            check->start(0);
        },
        Qt::QueuedConnection);
    dialogs.folderAnswers = {folder};
    Trigger("ac_DataDatabase");
    ticker.stop();

    EXPECT_TRUE(seen);
    EXPECT_FALSE(f.Connecting);
    EXPECT_FALSE(f.Busy);
    // Ended as a failed connect ends, without an error box: the folder in use is back and connected, the
    // silent server's folder is not listed, the window is usable again.
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(f.DatabasePath, inUse);
    EXPECT_EQ(WindowFrame(f).databaseCombo()->currentText(), inUse);
    EXPECT_EQ(WindowFrame(f).databaseCombo()->count(), listed);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Tarnwick  (Advantage ALS 5.7)"));
    EXPECT_TRUE(f.centralWidget()->isEnabled());
    EXPECT_TRUE(f.menuBar()->isEnabled());
    EXPECT_FALSE(WindowFrame(f).cancelButton()->isVisible());
    EXPECT_FALSE(WindowFrame(f).statusPanel(0)->text().contains(QStringLiteral("Connecting")));
    SqlPage(f).memo()->setPlainText(QStringLiteral("CREATE TABLE AfterCancel (ID INTEGER)"));
    f.RefreshCommands();
    RunJob("ac_DataRunSQL");
    EXPECT_FALSE(f.JobFailed);
    EXPECT_TRUE(f.TableExists(QStringLiteral("AfterCancel")));
}

TEST_F(Connecting, ClosingTheWindowWhileConnectingCancelsTheConnectAndKeepsTheWindow)
{
    SilentServer silent;
    ASSERT_NE(silent.port(), 0);
    TMainForm& f = Start();
    f.show();
    WindowFrame(f).engineCombo()->setCurrentIndex(2);
    f.Guarded([&] { f.DBEngineComboChange(); });
    const QString inUse = f.DatabasePath;
    bool closed = true, armed = false;
    QObject::connect(
        &f, &TMainForm::ConnectStarted, &f,
        [&] {
            if (!armed) {
                armed = true;
                closed = f.close();
            }
        },
        Qt::QueuedConnection);
    dialogs.folderAnswers = {remoteFolder(QStringLiteral("SilentToo"), silent.port())};
    Trigger("ac_DataDatabase");
    EXPECT_FALSE(closed);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.DatabasePath, inUse);
    EXPECT_TRUE(dialogs.boxes.empty());
}

} // namespace
