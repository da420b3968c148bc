#include "rtl/ProgramFolders.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString withSeparator(const QString& folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; }

// The program folder of a system prefix (/usr, /usr/local, or / with its /bin); a build tree that lies
// somewhere under /usr (say /usr/local/src) is still a build tree.
bool systemBinFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    return clean == QLatin1String("/usr/bin") || clean == QLatin1String("/usr/local/bin")
           || clean == QLatin1String("/bin");
}

} // namespace

TProgramFolders WorkOutProgramFolders(const TProgramPlace& place)
{
    const QString exe = withSeparator(place.ExeFolder);
    TProgramFolders folders;
    folders.Installed = !place.ExeFolderWritable || systemBinFolder(exe) || place.SharedFilesBeside;
    if (!folders.Installed) {
        folders.Data = exe;
        folders.Shared = exe;
        return folders;
    }
    const QString base = QDir::isAbsolutePath(place.XdgDataHome)
                             ? place.XdgDataHome
                             : withSeparator(place.Home) + QStringLiteral(".local/share");
    folders.Data = withSeparator(QDir::cleanPath(base)) + QStringLiteral("tarnwick/");
    folders.Shared =
        place.SharedFilesBeside ? withSeparator(QDir::cleanPath(exe + QStringLiteral("../share/tarnwick"))) : exe;
    return folders;
}

TProgramFolders ProgramFolders(const QString& exeFolder)
{
    TProgramPlace place;
    place.ExeFolder = exeFolder;
    place.ExeFolderWritable = QFileInfo(exeFolder).isWritable();
    place.SharedFilesBeside = QFileInfo(QDir(exeFolder).filePath(QStringLiteral("../share/tarnwick"))).isDir();
    place.XdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    place.Home = QDir::homePath();
    TProgramFolders folders = WorkOutProgramFolders(place);
    // A new user has no ~/.local/share yet; a failure shows when a folder in it is used.
    if (folders.Installed)
        QDir().mkpath(folders.Data);
    return folders;
}

QString DataFolderText(const TProgramFolders& folders)
{
    return folders.Installed ? QStringLiteral("%1 (the user's data folder: the program is installed)").arg(folders.Data)
                             : QStringLiteral("%1 (beside the program)").arg(folders.Data);
}
