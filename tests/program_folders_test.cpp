// Where the program keeps its folders: beside the executable in the build tree, the user's data folder and
// the install prefix's share/tarnwick once installed.
#include "rtl/ProgramFolders.h"
#include "support/TempFolder.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

TEST(ProgramFolders, FollowWhereTheExecutableLies)
{
    // Each case passes the surroundings in as values, so a row can describe a place such as
    // /usr/bin whatever the machine running the test looks like.
    struct Case {
        const char* what;
        // In order: the executable's folder, whether it can be written to, whether the shared
        // files lie beside it in the install layout, XDG_DATA_HOME, and the home folder.
        TProgramPlace place;
        // Data, Shared and Installed, in that order. Both paths end in exactly one slash, whether
        // or not the input path had one.
        TProgramFolders expected;
    } cases[] = {
        {"build tree",
         {"/work/t/build/bin", true, false, "", "/home/u"},
         {"/work/t/build/bin/", "/work/t/build/bin/", false}},
        {"build tree, XDG_DATA_HOME set",
         {"/work/t/build/bin/", true, false, "/data/x", "/home/u"},
         {"/work/t/build/bin/", "/work/t/build/bin/", false}},
        {"read-only folder without the install layout",
         {"/srv/tarnwick", false, false, "", "/home/u"},
         {"/home/u/.local/share/tarnwick/", "/srv/tarnwick/", true}},
        {"read-only folder, XDG_DATA_HOME set",
         {"/srv/tarnwick", false, false, "/data/x/", "/home/u"},
         {"/data/x/tarnwick/", "/srv/tarnwick/", true}},
        {"/usr/bin",
         {"/usr/bin", true, true, "", "/home/u"},
         {"/home/u/.local/share/tarnwick/", "/usr/share/tarnwick/", true}},
        {"/usr/local/bin, XDG_DATA_HOME set",
         {"/usr/local/bin", true, true, "/data/x", "/home/u"},
         {"/data/x/tarnwick/", "/usr/local/share/tarnwick/", true}},
        {"a relative XDG_DATA_HOME is ignored",
         {"/usr/bin", false, true, "data/x", "/home/u/"},
         {"/home/u/.local/share/tarnwick/", "/usr/share/tarnwick/", true}},
        {"a prefix the user owns",
         {"/home/u/.local/bin", true, true, "", "/home/u"},
         {"/home/u/.local/share/tarnwick/", "/home/u/.local/share/tarnwick/", true}},
        {"/usr/local/bin without the shared files beside",
         {"/usr/local/bin", true, false, "", "/home/u"},
         {"/home/u/.local/share/tarnwick/", "/usr/local/bin/", true}},
        {"a build tree under /usr",
         {"/usr/local/src/t/build/bin", true, false, "", "/home/u"},
         {"/usr/local/src/t/build/bin/", "/usr/local/src/t/build/bin/", false}},
    };
    // The flags alone do not decide the outcome: /usr/local/bin and /usr/local/src/t/build/bin
    // both come with true and false, yet the first counts as installed, with its data under the
    // home folder, and the second as a build tree that keeps everything beside the executable.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TProgramFolders got = WorkOutProgramFolders(c.place);
        EXPECT_EQ(got.Data, c.expected.Data);
        EXPECT_EQ(got.Shared, c.expected.Shared);
        EXPECT_EQ(got.Installed, c.expected.Installed);
    }
}

// The install layout on a real disk: bin/ with share/tarnwick/ beside it, the user's data folder made,
// with its parents, where $XDG_DATA_HOME says.
TEST(ProgramFolders, FindTheInstallLayoutAndMakeTheDataFolder)
{
    TempFolder prefix;
    ASSERT_TRUE(QDir().mkpath(prefix.sub(QStringLiteral("bin"))));
    // Not created here, so that its existence later shows which call made it.
    const QString dataHome = prefix.sub(QStringLiteral("home/.local/share"));
    const QByteArray savedXdg = qgetenv("XDG_DATA_HOME");
    // Set before the first call, so that both calls work out the data folder inside the temporary
    // prefix and not in the real user's home.
    qputenv("XDG_DATA_HOME", dataHome.toUtf8());

    const TProgramFolders buildTree = ProgramFolders(prefix.sub(QStringLiteral("bin")));
    EXPECT_FALSE(buildTree.Installed);
    EXPECT_EQ(buildTree.Data, prefix.sub(QStringLiteral("bin/")));
    // A build tree keeps its data in bin/, so the lookup must leave the user's data folder unmade
    // even though XDG_DATA_HOME names one.
    EXPECT_FALSE(QDir(dataHome).exists());

    // The only change between the two calls: the same bin/ now counts as installed because
    // share/tarnwick exists beside it.
    ASSERT_TRUE(QDir().mkpath(prefix.sub(QStringLiteral("share/tarnwick/Docs"))));
    const TProgramFolders installed = ProgramFolders(prefix.sub(QStringLiteral("bin")));
    EXPECT_TRUE(installed.Installed);
    EXPECT_EQ(installed.Data, dataHome + QStringLiteral("/tarnwick/"));
    EXPECT_EQ(installed.Shared, prefix.sub(QStringLiteral("share/tarnwick/")));
    EXPECT_TRUE(QDir(installed.Data).exists());
    EXPECT_EQ(DataFolderText(installed),
              dataHome + QStringLiteral("/tarnwick/ (the user's data folder: the program is installed)"));

    // qgetenv returns a null array for an unset variable and an empty one for a variable set to
    // nothing; isNull tells them apart, so an unset variable does not come back as an empty one.
    if (savedXdg.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedXdg);
}

} // namespace
