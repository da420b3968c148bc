#pragma once
// Keeps passwords out of every text the program shows: error boxes, captions and logs.
#include <QString>

namespace db {

// The text with any "password=..." setting, any password in a URI ("//user:secret@") and the value of
// PGPASSWORD replaced by asterisks.
QString maskSecrets(const QString& text);

} // namespace db
