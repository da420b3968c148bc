/*
 * Attaches to the folder's database file, creating it when missing, and builds the parameter bytes
 * the raw sides start transactions with. Both functions leave errors in the caller's status.
 */
#include "RawFirebirdSession.h"

#include "db/firebird/FirebirdApi.h"
#include "db/firebird/FirebirdDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Firebird;

db::fb::Handle<IAttachment> AttachRawFirebird(CheckStatusWrapper& status, const QString& folder)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(db::FirebirdConnection::fileName());
    // Decides two things that must agree: whether the parameter block is made for a new database,
    // and whether createDatabase or attachDatabase receives it.
    const bool exists = QFileInfo::exists(path);
    const db::fb::Disposable<IXpbBuilder> dpb(db::fb::embeddedDpb(status, !exists));
    const db::fb::Ref<IProvider> provider(db::fb::master()->getDispatcher());
    const QByteArray file = QFile::encodeName(path);
    const unsigned length = dpb->getBufferLength(&status);
    const unsigned char* buffer = dpb->getBuffer(&status);
    return db::fb::Handle<IAttachment>(exists ? provider->attachDatabase(&status, file.constData(), length, buffer)
                                              : provider->createDatabase(&status, file.constData(), length, buffer));
}

std::vector<unsigned char> RawFirebirdTpb(CheckStatusWrapper& status)
{
    const db::fb::Disposable<IXpbBuilder> tpb(
        db::fb::master()->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::TPB, nullptr, 0));
    tpb->insertTag(&status, isc_tpb_write);
    tpb->insertTag(&status, isc_tpb_read_committed);
    tpb->insertTag(&status, isc_tpb_rec_version);
    tpb->insertTag(&status, isc_tpb_wait);
    const unsigned char* t = tpb->getBuffer(&status);
    // The bytes are copied out because the buffer belongs to the builder, which is disposed of on
    // return.
    return std::vector<unsigned char>(t, t + tpb->getBufferLength(&status));
}
