// The window and the run command of an installed program: the user's folders in the data folder
// ($XDG_DATA_HOME/tarnwick), the read-only Docs and scripts found under the prefix's share/tarnwick, and
// nothing written beside the executable.
#include "cli/RunCommand.h"
#include "support/WindowFixture.h"
#include "window/MainForm.h"

#include <QComboBox>
#include <QDir>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

// The fixture's program folder laid out as an install under a prefix: bin/ for the executable, and the
// Docs and scripts moved to share/tarnwick/.
class InstalledFolders : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        savedXdg_ = qgetenv("XDG_DATA_HOME");
        ASSERT_TRUE(QDir().mkpath(app.sub(QStringLiteral("bin"))));
        ASSERT_TRUE(QDir().mkpath(app.sub(QStringLiteral("share/tarnwick"))));
        ASSERT_TRUE(QDir().rename(app.sub(QStringLiteral("Docs")), app.sub(QStringLiteral("share/tarnwick/Docs"))));
        ASSERT_TRUE(QDir().rename(app.sub(QStringLiteral("SQL")), app.sub(QStringLiteral("share/tarnwick/SQL"))));
        qputenv("XDG_DATA_HOME", app.sub(QStringLiteral("home/.local/share")).toUtf8());
        TMainForm::ExeFolderOverride = bin();
    }
    void TearDown() override
    {
        if (savedXdg_.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedXdg_);
        WindowFixture::TearDown();
    }
    QString bin() const { return app.sub(QStringLiteral("bin")); }
    QString data() const { return app.sub(QStringLiteral("home/.local/share/tarnwick/")); }
    QString shared() const { return app.sub(QStringLiteral("share/tarnwick/")); }

private:
    QByteArray savedXdg_;
};

TEST_F(InstalledFolders, TheWindowWorksInTheDataFolderAndReadsTheSharedFiles)
{
    TMainForm& f = Start();
    EXPECT_TRUE(f.Folders.Installed);
    EXPECT_EQ(f.AppFolder, data());
    EXPECT_EQ(f.DatabasePath, data() + QStringLiteral("Data/DBISAM"));
    for (const char* sub : {"Data/DBISAM", "Log", "SQL"})
        EXPECT_TRUE(QDir(data() + QLatin1String(sub)).exists()) << sub;
    EXPECT_EQ(f.DocsFolder, shared() + QStringLiteral("Docs/"));
    EXPECT_EQ(f.ScriptsFolder, shared() + QStringLiteral("SQL/AppScripts/"));
    EXPECT_EQ(QDir(bin()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // The field may be too narrow for the path: its hint names the data folder and why it is that one.
    const QString hint = WindowFrame(f).databaseCombo()->toolTip();
    EXPECT_TRUE(hint.contains(data() + QStringLiteral(" (the user's data folder: the program is installed)")))
        << hint.toStdString();
    EXPECT_TRUE(hint.contains(f.DatabasePath)) << hint.toStdString();
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(InstalledFolders, TheRunCommandSaysWhichDataFolderItUses)
{
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    const int code = RunRunCommand(
        {QStringLiteral("--engine"), QStringLiteral("sqlite"), QStringLiteral("--test"), QStringLiteral("createdata")},
        ProgramFolders(bin()), outStream, errStream);
    errStream.flush();
    ASSERT_EQ(code, 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("tarnwick run: data folder %1 (the user's data folder").arg(data())))
        << err.toStdString();
    // The table scripts came from the shared folder; the database and the run's record went to the data folder.
    EXPECT_TRUE(QFile::exists(data() + QStringLiteral("Data/DBISAM/tarnwick.sqlite3")));
    EXPECT_FALSE(QDir(data() + QStringLiteral("Log")).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(QDir(bin()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

} // namespace
