#include "rtl/Files.h"

#include "rtl/Exceptions.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

QByteArray native(const QString& fileName) { return QFile::encodeName(fileName); }

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// Why a file of this type is not one to read or write whole; empty for a regular file.
QString typeProblem(mode_t mode)
{
    if (S_ISREG(mode))
        return QString();
    if (S_ISDIR(mode))
        return QStringLiteral("a folder, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device, not a regular file");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO (named pipe), not a regular file");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket, not a regular file");
    return QStringLiteral("not a regular file");
}

// True when the name is a symbolic link whose target does not exist.
bool danglingLink(const QByteArray& name)
{
    struct stat st {};
    return lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

class TFd {
public:
    explicit TFd(int fd) : fd_(fd) {}
    ~TFd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

QString sizeText(qint64 bytes)
{
    constexpr qint64 mb = 1024 * 1024;
    return bytes % mb == 0 ? QStringLiteral("%1 MB").arg(bytes / mb) : QStringLiteral("%1 bytes").arg(bytes);
}

// Opens the name with the flags and checks that what was opened is a regular file: the descriptor, or -1
// with the reason in error. Not blocking: should the name have become a FIFO since it was looked at, the
// open does not wait for its other end.
int openRegular(const QString& fileName, int flags, struct stat& st, QString& error)
{
    TFd fd(::open(native(fileName).constData(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
    if (fd.get() < 0 || fstat(fd.get(), &st) != 0) {
        error = systemError(errno);
        return -1;
    }
    error = typeProblem(st.st_mode);
    return error.isEmpty() ? fd.release() : -1;
}

enum class TReadStage { Open, Read };

bool readBounded(const QString& fileName, qint64 limit, QByteArray& bytes, QString& error, TReadStage& stage)
{
    stage = TReadStage::Open;
    error = InputPathProblem(fileName);
    if (!error.isEmpty())
        return false;
    struct stat st {};
    TFd fd(openRegular(fileName, O_RDONLY, st, error));
    if (fd.get() < 0)
        return false;
    stage = TReadStage::Read;
    // Read straight into the array: room for the size the file has and one byte more, so that the read
    // that finds its end needs no more room. Never more than the limit and one byte in memory, whatever
    // the file goes on to hold.
    QByteArray data(qsizetype(std::clamp<qint64>(st.st_size, 0, limit) + 1), Qt::Uninitialized);
    qint64 used = 0;
    for (;;) {
        if (used == data.size())
            data.resize(qsizetype(std::min<qint64>(limit + 1, std::max<qint64>(2 * used, 65536))));
        const ssize_t got = ::read(fd.get(), data.data() + used, size_t(data.size() - used));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = systemError(errno);
            return false;
        }
        if (got == 0)
            break;
        used += got;
        if (used > limit) {
            error = QStringLiteral("larger than %1").arg(sizeText(limit));
            return false;
        }
    }
    data.truncate(qsizetype(used));
    bytes = std::move(data);
    return true;
}

} // namespace

QString InputPathProblem(const QString& fileName)
{
    const QByteArray name = native(fileName);
    struct stat st {};
    if (stat(name.constData(), &st) != 0) {
        const int code = errno;
        return code == ENOENT && danglingLink(name) ? QStringLiteral("a symbolic link to nothing") : systemError(code);
    }
    return typeProblem(st.st_mode);
}

QString OutputPathProblem(const QString& fileName)
{
    if (fileName.isEmpty())
        return QStringLiteral("no file name");
    const QByteArray name = native(fileName);
    struct stat st {};
    if (stat(name.constData(), &st) == 0)
        return typeProblem(st.st_mode);
    const int code = errno;
    if (code != ENOENT)
        return systemError(code);
    // A link to nothing would make its target wherever it points: it is not a new name.
    if (danglingLink(name))
        return QStringLiteral("a symbolic link to nothing");
    if (!QFileInfo(QFileInfo(fileName).absolutePath()).isDir())
        return QStringLiteral("its folder does not exist");
    return QString();
}

bool ReadBoundedFile(const QString& fileName, qint64 limit, QByteArray& bytes, QString& error)
{
    TReadStage stage;
    return readBounded(fileName, limit, bytes, error, stage);
}

QByteArray ReadWholeFile(const QString& fileName)
{
    QByteArray bytes;
    QString error;
    TReadStage stage;
    if (!readBounded(fileName, kLargestTextFile, bytes, error, stage))
        throw EFileError(
            QStringLiteral("Cannot %1 file \"%2\". %3")
                .arg(stage == TReadStage::Open ? QStringLiteral("open") : QStringLiteral("read"), fileName, error));
    return bytes;
}

bool WriteWholeFile(const QString& fileName, const QByteArray& bytes, QString& error)
{
    error = OutputPathProblem(fileName);
    if (!error.isEmpty())
        return false;
    // A link is followed: the file it names is the one replaced, and the link stays.
    QString target = fileName;
    struct stat old {};
    const bool exists = stat(native(fileName).constData(), &old) == 0;
    if (exists) {
        const QString canonical = QFileInfo(fileName).canonicalFilePath();
        if (!canonical.isEmpty())
            target = canonical;
    }
    QTemporaryFile file(target + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) {
        error = file.errorString();
        return false;
    }
    // The temporary file is made for the owner alone; a new file is as readable as any other, a replaced
    // one keeps its permissions (and, for root, its owner).
    if (exists) {
        fchmod(file.handle(), old.st_mode & 07777);
        if (geteuid() == 0 && fchown(file.handle(), old.st_uid, old.st_gid) != 0) {
            // the file stays root's, readable as before
        }
    } else {
        fchmod(file.handle(), S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
    }
    file.close();
    // Looked at again just before: what is no longer a regular file is not replaced.
    error = OutputPathProblem(target);
    if (!error.isEmpty())
        return false; // the temporary file goes with its object
    // rename() replaces a file of that name in one step.
    if (std::rename(native(file.fileName()).constData(), native(target).constData()) != 0) {
        error = systemError(errno);
        return false;
    }
    file.setAutoRemove(false);
    return true;
}

bool OpenOutputFile(QFile& file, QIODevice::OpenMode mode, QString& error)
{
    const QString fileName = file.fileName();
    error = OutputPathProblem(fileName);
    if (!error.isEmpty())
        return false;
    struct stat st {};
    TFd fd(openRegular(fileName, O_WRONLY | O_CREAT | (mode & QIODevice::Append ? O_APPEND : 0), st, error));
    if (fd.get() < 0)
        return false;
    if ((mode & QIODevice::Truncate) && ftruncate(fd.get(), 0) != 0) {
        error = systemError(errno);
        return false;
    }
    fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd.get(), mode, QFileDevice::AutoCloseHandle)) {
        error = file.errorString();
        return false;
    }
    fd.release();
    return true;
}
