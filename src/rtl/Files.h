#pragma once
// Reading and writing the files a user names. A path from outside may name anything: a device, a FIFO, a
// folder, a link to nothing. Reads take only regular files (a link to one is followed) and never more
// than their limit; writes go only to a new path or over a regular file, so that no save can replace a
// device or block on a pipe.
#include <QByteArray>
#include <QFile>
#include <QString>

// The most a document, script or description is read to: far beyond any real one.
constexpr qint64 kLargestTextFile = 256 * 1024 * 1024;

// Empty when fileName can be read: a regular file, or a symbolic link to one. Otherwise why not, without
// the name, for example "a device, not a regular file".
QString InputPathProblem(const QString& fileName);

// Empty when fileName can be written: a new name in an existing folder, a regular file, or a symbolic
// link to a regular file. Otherwise why not, as InputPathProblem says it.
QString OutputPathProblem(const QString& fileName);

// At most limit bytes of a regular file. False with the reason in error when the path names anything
// else, cannot be read, or holds more than limit bytes (whatever its size() says: at most limit + 1 bytes
// are read to find out).
bool ReadBoundedFile(const QString& fileName, qint64 limit, QByteArray& bytes, QString& error);

// The file's bytes, read within kLargestTextFile; raises EFileError ("Cannot open file ..." / "Cannot read
// file ...") with the reason when it cannot be opened or read.
QByteArray ReadWholeFile(const QString& fileName);

// Writes the bytes to a temporary file beside the file and renames it over the file, so that a reader sees
// the old file or the whole new one, never a part. A symbolic link to a regular file has its target
// written; an existing file keeps its permissions. Refuses what OutputPathProblem refuses. It does not
// wait for the disk (a crash right after may lose the file). False with the reason in error.
bool WriteWholeFile(const QString& fileName, const QByteArray& bytes, QString& error);

// Opens the file for writing in place (mode holds WriteOnly, and Truncate or Append), made when it is new.
// Refuses what OutputPathProblem refuses, checked again on the opened file, and never waits on a FIFO.
// False with the reason in error.
bool OpenOutputFile(QFile& file, QIODevice::OpenMode mode, QString& error);
