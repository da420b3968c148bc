#pragma once
// The JSON form of a run record (README.md, "Run records", describes it) and its file.
#include "results/RunRecord.h"

#include <QByteArray>
#include <QJsonObject>
#include <vector>

// The value of "format" that marks a run record, and the newest version this program writes and reads.
inline constexpr char kRunRecordFormat[] = "tarnwick-run";
inline constexpr int kRunRecordVersion = 1;
// A record of the longest run is a few megabytes; a file far larger is something else.
inline constexpr qint64 kLargestRecordFile = 64 * 1024 * 1024;

QJsonObject RunRecordToJson(const TRunRecord& record);
// False, with the reason in error, when the object is not a run record this program can read: a field
// missing or of the wrong type, a figure negative or not finite, or steps that are not the statistics of
// the spans.
bool RunRecordFromJson(const QJsonObject& object, TRunRecord& record, QString& error);

// Writes the record as indented JSON, whole or not at all (WriteWholeFile); false with the system's
// reason in error.
bool WriteRunRecord(const QString& fileName, const TRunRecord& record, QString& error);
// Reads a record file; false with the reason in error when the file is no regular file, is larger than
// kLargestRecordFile, is not JSON, or is JSON of something else.
bool ReadRunRecord(const QString& fileName, TRunRecord& record, QString& error);
// Appends the records of a file that holds one record or an array of them (what `tarnwick run --json`
// writes), as ReadRunRecord reads one; false with the reason in error and nothing appended when any of
// them cannot be read.
bool ReadRunRecords(const QString& fileName, std::vector<TRunRecord>& records, QString& error);
