#pragma once
// Keeps passwords out of every text the program shows (error boxes, captions and logs), and keeps what a
// server says to a size the program can show and store.
#include <QString>

namespace db {

// The text with any "password=..." setting, any password in a URI ("//user:secret@") and the value of
// PGPASSWORD replaced by asterisks.
QString maskSecrets(const QString& text);

// The text cut to a length an error box can show (a host name of megabytes must not become one), with
// "..." where it was cut.
QString capMessage(const QString& text, qsizetype limit = 2000);

// A text the server sent that the program shows or stores (its version, a setting), capped as a message
// is: a server may send megabytes. The C form (UTF-8, null-ended, null for none) reads no more of a long
// text than the cap needs.
QString capServerText(const char* text, qsizetype limit = 2000);
QString capServerText(const QString& text, qsizetype limit = 2000);

} // namespace db
