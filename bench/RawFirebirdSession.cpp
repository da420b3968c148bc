#include "RawFirebirdSession.h"

#include "db/firebird/FirebirdApi.h"
#include "db/firebird/FirebirdDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Firebird;

IAttachment* AttachRawFirebird(CheckStatusWrapper& status, const QString& folder)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(db::FirebirdConnection::fileName());
    const bool exists = QFileInfo::exists(path);
    IXpbBuilder* dpb = db::fb::embeddedDpb(status, !exists);
    IProvider* provider = db::fb::master()->getDispatcher();
    const QByteArray file = QFile::encodeName(path);
    const unsigned length = dpb->getBufferLength(&status);
    const unsigned char* buffer = dpb->getBuffer(&status);
    IAttachment* att = exists ? provider->attachDatabase(&status, file.constData(), length, buffer)
                              : provider->createDatabase(&status, file.constData(), length, buffer);
    provider->release();
    dpb->dispose();
    return att;
}

std::vector<unsigned char> RawFirebirdTpb(CheckStatusWrapper& status)
{
    IXpbBuilder* tpb = db::fb::master()->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::TPB, nullptr, 0);
    tpb->insertTag(&status, isc_tpb_write);
    tpb->insertTag(&status, isc_tpb_read_committed);
    tpb->insertTag(&status, isc_tpb_rec_version);
    tpb->insertTag(&status, isc_tpb_wait);
    const unsigned char* t = tpb->getBuffer(&status);
    std::vector<unsigned char> out(t, t + tpb->getBufferLength(&status));
    tpb->dispose();
    return out;
}
