#pragma once
// Reading a whole file the way the program's documents, scripts and descriptions are read.
#include <QByteArray>
#include <QString>

// The file's bytes; raises EFileError ("Cannot open file ..." / "Cannot read file ...") with the system's
// reason when it cannot be opened or read.
QByteArray ReadWholeFile(const QString& fileName);
