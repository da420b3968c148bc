/*
 * Prepares the process for the embedded engine and turns its status vectors into EDatabaseError.
 * The first master() call runs prepareEnvironment() once, which settles the lock folder before the
 * client library is asked for its master interface. A failure there stays in environmentError and
 * is raised again by each later call. statusText() and embeddedDpb() reach the engine through
 * master(), so they depend on the same preparation.
 */
#include "db/firebird/FirebirdApi.h"

#include "db/DatabaseError.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ibase.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace db::fb {

namespace {

std::once_flag environmentOnce;
QString chosenLockFolder;
QString environmentError;

// A folder only this user can enter: created when missing, refused when it is a link, belongs to someone
// else or lets others in.
QString makePrivateFolder(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    // A folder that already exists is no failure here; the checks below decide whether it will do.
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("The lock folder %1 cannot be created: %2")
            .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    // lstat() does not follow a link, so a link fails the S_ISDIR test even when it points to a
    // proper folder.
    struct stat st {};
    if (::lstat(p.constData(), &st) != 0)
        return QStringLiteral("The lock folder %1 cannot be read: %2")
            .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & S_IRWXO) != 0)
        return QStringLiteral("The lock folder %1 is not a folder private to this user.").arg(path);
    return QString();
}

void prepareEnvironment()
{
    // A lock folder the user has set is used as it is.
    if (const char* set = std::getenv("FIREBIRD_LOCK"); set && *set) {
        chosenLockFolder = QFile::decodeName(set);
        return;
    }
    // The runtime folder is used only if it exists. The temporary folder is shared between users,
    // so the effective user id goes into the name: user 1000 gets a folder ending in "-1000".
    QString base;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime && *runtime && QFileInfo(QFile::decodeName(runtime)).isDir())
        base = QFile::decodeName(runtime) + QStringLiteral("/tarnwick-firebird");
    else
        base = QDir::tempPath() + QStringLiteral("/tarnwick-firebird-%1").arg(::geteuid());
    environmentError = makePrivateFolder(base);
    if (!environmentError.isEmpty())
        return;
    chosenLockFolder = base;
    ::setenv("FIREBIRD_LOCK", QFile::encodeName(base).constData(), 0);
}

} // namespace

Firebird::IMaster* master()
{
    std::call_once(environmentOnce, prepareEnvironment);
    if (!environmentError.isEmpty())
        throw EDatabaseError(environmentError);
    static Firebird::IMaster* const m = Firebird::fb_get_master_interface();
    return m;
}

QString lockFolder() { return chosenLockFolder; }

QString statusText(Firebird::IStatus* status)
{
    char buffer[4096];
    // Ended at both ends, so the text is valid even if formatStatus() writes nothing or fills the
    // buffer.
    buffer[0] = '\0';
    master()->getUtilInterface()->formatStatus(buffer, sizeof buffer, status);
    buffer[sizeof buffer - 1] = '\0';
    QString text = QString::fromUtf8(buffer).trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Unknown Firebird error");
    return text;
}

// A status that holds only warnings does not count as failed.
bool failed(Firebird::CheckStatusWrapper& status) { return (status.getState() & Firebird::IStatus::STATE_ERRORS) != 0; }

TDbErrorKind errorKind(Firebird::IStatus* status)
{
    // The error vector is a list of (tag, value) pairs; the codes come after isc_arg_gds.
    const intptr_t* v = status->getErrors();
    for (int i = 0; v && v[i] != isc_arg_end && i < 64; i += 2) {
        if (v[i] != isc_arg_gds)
            continue;
        const intptr_t code = v[i + 1];
        // One matching code anywhere in the list is enough: with another code at i = 0 and
        // isc_update_conflict at i = 2, the second round returns Conflict.
        if (code == isc_deadlock || code == isc_update_conflict || code == isc_lock_conflict
            || code == isc_lock_timeout)
            return TDbErrorKind::Conflict;
    }
    return TDbErrorKind::Other;
}

EDatabaseError error(Firebird::IStatus* status) { return EDatabaseError(statusText(status), errorKind(status)); }

void raise(Firebird::IStatus* status) { throw error(status); }

Firebird::IXpbBuilder* embeddedDpb(Firebird::CheckStatusWrapper& status, bool newDatabase)
{
    Firebird::IXpbBuilder* dpb =
        master()->getUtilInterface()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
    // The driver sends statements as UTF-8 and statusText() decodes UTF-8, so the attachment has
    // to use it too.
    dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
    // Naming this one provider keeps the attachment on the engine inside the process.
    dpb->insertString(&status, isc_dpb_config, "Providers=Engine12");
    if (newDatabase) {
        // These two describe a file about to be created; an existing database is attached without
        // them.
        dpb->insertInt(&status, isc_dpb_sql_dialect, 3);
        dpb->insertString(&status, isc_dpb_set_db_charset, "UTF8");
    }
    return dpb;
}

} // namespace db::fb
