#include "results/MachineInfo.h"

#include <QFile>
#include <QStorageInfo>
#include <QThread>

#include <map>
#include <mutex>
#include <optional>
#include <sys/statfs.h>

namespace {

QByteArray readSmallFile(const char* path)
{
    QFile f(QString::fromLatin1(path));
    // Files of /proc report no size: read them to their end.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The value of the first "key<blanks>: value" or "key=value" line of the text.
QString valueOf(const QByteArray& text, const QByteArray& key, char separator)
{
    for (const QByteArray& line : text.split('\n')) {
        const int at = int(line.indexOf(separator));
        if (at > 0 && line.left(at).trimmed() == key)
            return QString::fromUtf8(line.mid(at + 1).trimmed());
    }
    return QString();
}

// The type of the file system holding the folder, as the mount table names it; else by the magic number
// statfs gives, named for the file systems a database folder is likely to lie on.
QString fileSystemName(const QString& folder)
{
    const QStorageInfo storage(folder);
    if (storage.isValid() && !storage.fileSystemType().isEmpty())
        return QString::fromUtf8(storage.fileSystemType());
    struct statfs st {};
    if (statfs(QFile::encodeName(folder).constData(), &st) != 0)
        return QString();
    struct Known {
        unsigned long magic;
        const char* name;
    };
    static const Known known[] = {{0xEF53, "ext4"},      {0x58465342, "xfs"},     {0x9123683E, "btrfs"},
                                  {0x01021994, "tmpfs"}, {0x794C7630, "overlay"}, {0x6969, "nfs"},
                                  {0x2FC12FC1, "zfs"},   {0xF2F52010, "f2fs"}};
    const unsigned long magic = static_cast<unsigned long>(st.f_type);
    for (const Known& k : known)
        if (k.magic == magic)
            return QLatin1String(k.name);
    return QStringLiteral("0x%1").arg(magic, 0, 16);
}

TMachineInfo readMachine()
{
    TMachineInfo m;
    const QByteArray cpu = readSmallFile("/proc/cpuinfo");
    m.cpuModel = valueOf(cpu, "model name", ':');
    if (m.cpuModel.isEmpty())
        m.cpuModel = valueOf(cpu, "Model", ':'); // processors that name themselves so (ARM boards)
    m.cpuCores = QThread::idealThreadCount();
    const QString memory = valueOf(readSmallFile("/proc/meminfo"), "MemTotal", ':'); // "16318220 kB"
    m.memoryBytes = memory.section(u' ', 0, 0, QString::SectionSkipEmpty).toLongLong() * 1024;
    QString os = valueOf(readSmallFile("/etc/os-release"), "PRETTY_NAME", '=');
    if (os.size() >= 2 && os.startsWith(u'"') && os.endsWith(u'"'))
        os = os.mid(1, os.size() - 2);
    m.os = os;
    const QString type = QString::fromUtf8(readSmallFile("/proc/sys/kernel/ostype").trimmed());
    const QString release = QString::fromUtf8(readSmallFile("/proc/sys/kernel/osrelease").trimmed());
    m.kernel = QStringList{type, release}.join(u' ').trimmed();
    return m;
}

} // namespace

// The machine does not change while the program runs: it is read once, and each folder's file system once,
// so that a run's record costs no reading of /proc.
TMachineInfo ReadMachineInfo(const QString& folder)
{
    static std::mutex lock;
    static std::optional<TMachineInfo> machine;
    static std::map<QString, QString> fileSystems;
    std::lock_guard<std::mutex> guard(lock);
    if (!machine)
        machine = readMachine();
    TMachineInfo m = *machine;
    if (!folder.isEmpty()) {
        auto it = fileSystems.find(folder);
        if (it == fileSystems.end())
            it = fileSystems.emplace(folder, fileSystemName(folder)).first;
        m.fileSystem = it->second;
    }
    return m;
}
