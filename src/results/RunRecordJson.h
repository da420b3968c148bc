#pragma once
// The JSON form of a run record (README.md, "Run records", describes it) and its file.
#include "results/RunRecord.h"

#include <QByteArray>
#include <QJsonObject>

// The value of "format" that marks a run record, and the newest version this program writes and reads.
inline constexpr char kRunRecordFormat[] = "tarnwick-run";
inline constexpr int kRunRecordVersion = 1;

QJsonObject RunRecordToJson(const TRunRecord& record);
// False, with the reason in error, when the object is not a run record this program can read.
bool RunRecordFromJson(const QJsonObject& object, TRunRecord& record, QString& error);

// Writes the record as indented JSON, whole or not at all (WriteWholeFile); false with the system's
// reason in error.
bool WriteRunRecord(const QString& fileName, const TRunRecord& record, QString& error);
// Reads a record file; false with the reason in error when the file cannot be read, is not JSON, or is
// JSON of something else.
bool ReadRunRecord(const QString& fileName, TRunRecord& record, QString& error);
