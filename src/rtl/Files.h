#pragma once
// Reading a whole file the way the program's documents, scripts and descriptions are read, and writing one
// whole or not at all.
#include <QByteArray>
#include <QString>

// The file's bytes; raises EFileError ("Cannot open file ..." / "Cannot read file ...") with the system's
// reason when it cannot be opened or read.
QByteArray ReadWholeFile(const QString& fileName);

// Writes the bytes to a temporary file beside fileName and renames it to fileName, so that a reader sees
// the old file or the whole new one, never a part. It does not wait for the disk (a crash right after may
// lose the file). False with the system's reason in error.
bool WriteWholeFile(const QString& fileName, const QByteArray& bytes, QString& error);
