#pragma once
// What the raw Firebird sides share: an attachment made the way the driver makes its own (created with
// the same settings when the database file does not exist yet) and the read-committed transaction they use.
#include "db/firebird/FirebirdHandles.h"

#include <QString>
#include <firebird/Interface.h>
#include <vector>

// Attaches to (or creates) the database file of the folder; the caller checks the status (a failed attach
// gives no attachment).
db::fb::Handle<Firebird::IAttachment> AttachRawFirebird(Firebird::CheckStatusWrapper& status, const QString& folder);

// The parameters of a read-committed, record-version, waiting write transaction.
std::vector<unsigned char> RawFirebirdTpb(Firebird::CheckStatusWrapper& status);
