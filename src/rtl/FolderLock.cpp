#include "rtl/FolderLock.h"

#include "rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

struct HeldLock {
    int fd = -1;
    int shares = 0;
};

// The locks this process holds, by canonical folder path. Never destroyed: a share let go while the
// program ends still finds it.
struct Registry {
    std::mutex mutex;
    std::map<QString, HeldLock> byFolder;
};

Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

QString kindOf(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("a symbolic link");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("something else");
}

[[noreturn]] void refuseKind(const QString& path, mode_t mode)
{
    throw EFileError(QStringLiteral("The lock file %1 is %2, not a regular file; the folder cannot be used while "
                                    "it is there.")
                         .arg(native(path), kindOf(mode)));
}

// The process id at the start of the lock file, 0 when there is none (yet).
long long recordedPid(int fd)
{
    char text[32] = {};
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return 0;
    const QByteArray line = QByteArray(text, int(n)).split('\n').constFirst().trimmed();
    bool ok = false;
    const long long pid = line.toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

// Writes this process's id over whatever an earlier holder left, then cuts the rest: a reader sees the old
// id, the new one, or the new one followed by a remnant on a later line, never an empty file.
void recordPid(int fd)
{
    const QByteArray text = QByteArray::number(qint64(getpid())) + '\n';
    if (pwrite(fd, text.constData(), size_t(text.size()), 0) == ssize_t(text.size()))
        (void)!ftruncate(fd, off_t(text.size()));
}

// Opens the lock file, made when missing, refusing anything but a regular file: no link is followed, and
// nothing is truncated or replaced.
int openLockFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (lstat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        refuseKind(path, st.st_mode);
    int fd = -1;
    do
        fd = open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP)
            refuseKind(path, S_IFLNK);
        throw EFileError(QStringLiteral("The lock file %1 cannot be opened: %2").arg(native(path), errnoText(error)));
    }
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        throw EFileError(QStringLiteral("The lock file %1 cannot be opened: %2").arg(native(path), errnoText(error)));
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        refuseKind(path, st.st_mode);
    }
    return fd;
}

// Locks the open file without waiting. True when locked; false when another process holds it.
bool lockNow(int fd, const QString& path)
{
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        const int error = errno;
        if (error == EWOULDBLOCK)
            return false;
        if (error != EINTR) {
            close(fd);
            throw EFileError(
                QStringLiteral("The lock file %1 cannot be locked: %2").arg(native(path), errnoText(error)));
        }
    }
}

} // namespace

QString TFolderLock::FileName() { return QStringLiteral("tarnwick.lock"); }

TFolderLock TFolderLock::Take(const QString& folder)
{
    if (folder.isEmpty())
        throw Exception(QStringLiteral("No database folder is given."));
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        throw EFileError(QStringLiteral("The database folder %1 cannot be created.").arg(native(folder)));
    const QString key = QFileInfo(folder).canonicalFilePath();
    if (key.isEmpty())
        throw EFileError(QStringLiteral("The database folder %1 cannot be opened.").arg(native(folder)));

    Registry& r = registry();
    const std::lock_guard<std::mutex> guard(r.mutex);
    auto found = r.byFolder.find(key);
    if (found != r.byFolder.end()) {
        ++found->second.shares;
        TFolderLock lock;
        lock.key_ = key;
        return lock;
    }

    const QString path = QDir(key).filePath(FileName());
    const int fd = openLockFile(path);
    // The holder writes its id right after it locks: a file read in between may not show it yet, or the
    // holder may be gone by the second look.
    long long holder = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (lockNow(fd, path)) {
            recordPid(fd);
            r.byFolder[key] = HeldLock{fd, 1};
            TFolderLock lock;
            lock.key_ = key;
            return lock;
        }
        holder = recordedPid(fd);
        if (holder > 0)
            break;
        std::this_thread::yield();
    }
    close(fd);
    const QString who = holder > 0 ? QStringLiteral("pid %1").arg(holder) : QStringLiteral("pid unknown");
    throw Exception(QStringLiteral("%1 is in use by another Tarnwick (%2)").arg(native(folder), who));
}

void TFolderLock::Release()
{
    if (key_.isEmpty())
        return;
    Registry& r = registry();
    const std::lock_guard<std::mutex> guard(r.mutex);
    auto found = r.byFolder.find(key_);
    if (found != r.byFolder.end() && --found->second.shares == 0) {
        // Closing the only descriptor of the open file lets the lock go.
        close(found->second.fd);
        r.byFolder.erase(found);
    }
    key_.clear();
}

TFolderLock::~TFolderLock() { Release(); }

TFolderLock::TFolderLock(TFolderLock&& other) noexcept : key_(std::move(other.key_)) { other.key_.clear(); }

TFolderLock& TFolderLock::operator=(TFolderLock&& other) noexcept
{
    if (this != &other) {
        Release();
        key_ = std::move(other.key_);
        other.key_.clear();
    }
    return *this;
}
