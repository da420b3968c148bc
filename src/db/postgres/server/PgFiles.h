#pragma once
// File steps in folders that someone else may have prepared: a database folder handed over by another
// user, a data directory, the shared temporary folder. Nothing here follows a symbolic link where it
// makes, changes or removes something, and nothing reads more than it asked for or waits on a device.
#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace db::pgfiles {

// A small file read whole. It must be a regular file of at most limit bytes; a link is followed only when
// followLink is set. On failure, problem says what is wrong in words that fit after the file's name
// ("is a FIFO, not a regular file"); the file's text is never part of it.
bool readSmallFile(const QString& path, qint64 limit, bool followLink, QByteArray& data, QString& problem);

// What sits at a path, the last step not followed.
enum class Entry { Missing, Directory, Link, Other };
Entry entryAt(const QString& path, uid_t* owner = nullptr, mode_t* mode = nullptr);

// An open folder, or -1. The folder itself may be reached through links unless noFollow is set.
class Folder {
public:
    explicit Folder(const QString& path, bool noFollow = false);
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Removes the entry name inside the folder and, when it is a folder (not a link to one), everything in it.
// Links are removed, never followed. False when something could not be removed.
bool removeTree(int parentFd, const QByteArray& name);

// An exclusive lock on the open folder, held until the Folder closes; false when another holder kept it
// for the given seconds.
bool lockFolder(const Folder& folder, int seconds);

} // namespace db::pgfiles
