#pragma once
// Where the program keeps its folders. Run from its build tree, everything hangs off the executable's
// folder: Data/, Log/ and SQL/ beside it, and the read-only Docs/ and SQL/AppScripts/ that the build lays
// there. Installed, the executable's folder is no place for a user's databases and logs: they go to the
// user's data folder ($XDG_DATA_HOME/tarnwick, ~/.local/share/tarnwick by default), and the read-only files
// are found under the install prefix (<prefix>/share/tarnwick).
#include <QString>

struct TProgramFolders {
    QString Data;   // holds Data/, Log/ and SQL/ (the user's SQL documents); ends with '/'
    QString Shared; // holds Docs/ and SQL/AppScripts/; ends with '/'
    bool Installed = false;
};

// What the decision looks at, as found for the running program by ProgramFolders.
struct TProgramPlace {
    QString ExeFolder;              // the executable's folder
    bool ExeFolderWritable = true;  // by the user running the program
    bool SharedFilesBeside = false; // <ExeFolder>/../share/tarnwick is a folder
    QString XdgDataHome;            // $XDG_DATA_HOME as set, possibly empty
    QString Home;                   // the user's home folder
};

// The program counts as installed when its folder is not writable, is the bin folder of a system prefix
// (/usr/bin, /usr/local/bin, /bin), or has the install layout's share/tarnwick beside it (an install into
// a prefix the user owns). The data folder is then XdgDataHome + "/tarnwick/" when XdgDataHome is an
// absolute path (a relative one is ignored, as the XDG base directory rules say), else
// Home + "/.local/share/tarnwick/"; the read-only files are under ../share/tarnwick/ when it is there,
// else beside the executable.
TProgramFolders WorkOutProgramFolders(const TProgramPlace& place);

// The folders for a program whose executable lies in exeFolder, from the file system and the environment
// ($XDG_DATA_HOME, the home folder). Makes the data folder (with its parents) when the program is installed.
TProgramFolders ProgramFolders(const QString& exeFolder);

// One line that says which data folder is in use and why, for the window and the run command:
// "<folder> (beside the program)" or "<folder> (the user's data folder: the program is installed)".
QString DataFolderText(const TProgramFolders& folders);
