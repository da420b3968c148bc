#pragma once
// Keeps passwords out of every text the program shows: error boxes, captions and logs.
#include <QString>

namespace db {

// The text with any "password=..." setting, any password in a URI ("//user:secret@") and the value of
// PGPASSWORD replaced by asterisks.
QString maskSecrets(const QString& text);

// The text cut to a length an error box can show (a host name of megabytes must not become one), with
// "..." where it was cut.
QString capMessage(const QString& text, qsizetype limit = 2000);

} // namespace db
