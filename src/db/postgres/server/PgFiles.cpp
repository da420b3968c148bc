/*
 * Wraps POSIX file calls for folders whose entries another process may change at the same time. A
 * reader first checks what a path names, then checks the opened descriptor again, because the
 * entry can be swapped between the two steps. Removal works down from an open parent folder, one
 * name at a time, so no full path is resolved again. A Folder owns its descriptor, and closing it
 * ends the lock taken on it, so it has to outlive the work done under that lock. Failures come
 * back as return values.
 */
#include "db/postgres/server/PgFiles.h"

#include <QFile>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db::pgfiles {

namespace {

QString kindProblem(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("is a folder, not a regular file");
    if (S_ISFIFO(mode))
        return QStringLiteral("is a FIFO, not a regular file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("is a device, not a regular file");
    if (S_ISSOCK(mode))
        return QStringLiteral("is a socket, not a regular file");
    return QStringLiteral("is not a regular file");
}

QString sizeText(qint64 bytes)
{
    // 4096 gives "4 KiB"; 64 and 1536 stay in bytes, since only whole multiples of 1024 are
    // shortened.
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KiB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

} // namespace

// The caller passes problem empty: it is not cleared here, and the check after the read loop takes
// any text in it for a failure.
bool readSmallFile(const QString& path, qint64 limit, bool followLink, QByteArray& data, QString& problem)
{
    data.clear();
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // The kind is looked at before opening: opening a device or a FIFO may already do something.
    if (lstat(name.constData(), &st) != 0) {
        problem = errno == ENOENT ? QStringLiteral("does not exist")
                                  : QStringLiteral("cannot be read: %1").arg(errnoText(errno));
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        if (!followLink) {
            problem = QStringLiteral("is a symbolic link, not a regular file");
            return false;
        }
        if (stat(name.constData(), &st) != 0) {
            problem = errno == ENOENT ? QStringLiteral("is a symbolic link to nothing")
                                      : QStringLiteral("cannot be read: %1").arg(errnoText(errno));
            return false;
        }
    }
    if (!S_ISREG(st.st_mode)) {
        problem = kindProblem(st.st_mode);
        return false;
    }
    if (st.st_size > limit) {
        problem = QStringLiteral("is larger than %1").arg(sizeText(limit));
        return false;
    }
    // O_NONBLOCK keeps the open from waiting for a writer if a FIFO has taken the file's place,
    // and O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        problem = QStringLiteral("cannot be read: %1").arg(errnoText(errno));
        return false;
    }
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) { // swapped since it was looked at
        problem = kindProblem(opened.st_mode);
        close(fd);
        return false;
    }
    // The spare byte shows a file that grew after its size was checked: with limit 64, a 65th byte
    // read means too large, while exactly 64 bytes pass.
    data.resize(qsizetype(limit) + 1);
    qint64 have = 0;
    for (;;) {
        const ssize_t n = read(fd, data.data() + have, size_t(limit + 1 - have));
        if (n > 0) {
            have += n;
            if (have > limit)
                break;
        } else if (n == 0 || errno != EINTR) {
            if (n < 0)
                problem = QStringLiteral("cannot be read: %1").arg(errnoText(errno));
            break;
        }
    }
    close(fd);
    if (!problem.isEmpty())
        return false;
    if (have > limit) {
        problem = QStringLiteral("is larger than %1").arg(sizeText(limit));
        return false;
    }
    data.resize(qsizetype(have));
    return true;
}

// Any lstat failure counts as Missing, and owner and mode then keep the values the caller gave
// them.
Entry entryAt(const QString& path, uid_t* owner, mode_t* mode)
{
    struct stat st {};
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return Entry::Missing;
    if (owner)
        *owner = st.st_uid;
    if (mode)
        *mode = st.st_mode;
    if (S_ISLNK(st.st_mode))
        return Entry::Link;
    return S_ISDIR(st.st_mode) ? Entry::Directory : Entry::Other;
}

// O_CLOEXEC also matters for the lock: a program started meanwhile would otherwise inherit the
// descriptor and hold the lock on.
Folder::Folder(const QString& path, bool noFollow)
    : fd_(open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0)))
{}

Folder::~Folder()
{
    if (fd_ >= 0)
        close(fd_);
}

bool removeTree(int parentFd, const QByteArray& name)
{
    struct stat st {};
    if (fstatat(parentFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    // An entry that has vanished meanwhile counts as removed.
    if (!S_ISDIR(st.st_mode))
        return unlinkat(parentFd, name.constData(), 0) == 0 || errno == ENOENT;
    const int fd = openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = fdopendir(fd); // takes the descriptor
    if (!dir) {
        close(fd);
        return false;
    }
    bool ok = true;
    while (const dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        // The recursive call stands first, so the remaining entries are still removed after one
        // has failed.
        ok = removeTree(dirfd(dir), QByteArray(e->d_name)) && ok;
    }
    closedir(dir);
    return unlinkat(parentFd, name.constData(), AT_REMOVEDIR) == 0 && ok;
}

bool lockFolder(const Folder& folder, int seconds)
{
    if (!folder.isOpen())
        return false;
    // Tries come 10 ms apart: 0 seconds still makes one try, 2 seconds make 201.
    for (int i = 0; i <= seconds * 100; ++i) {
        if (flock(folder.fd(), LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return true; // a file system without locks: two first starts at once are then not kept apart

        QThread::msleep(10);
    }
    return false;
}

} // namespace db::pgfiles
