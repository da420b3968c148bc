#pragma once
// The version reader: takes the four version numbers from the version record that the program file
// carries and formats them as text.
//
// The record is an ELF note that this unit places in the program file (section ".note.tarnwick.version",
// owner "Tarnwick", type 1). Its descriptor holds four 32-bit words in the file's byte order: the file
// version's most and least significant words, then the product version's (each word: high half, low half).
// `readelf -n` shows it. Only the file version is ever read.
#include <QString>
#include <cstdint>

// The numbers of the last GetVersionText; all zero before it and after a read that found no record.
extern uint16_t VersionMajor;   // high half of the file version's most significant word
extern uint16_t VersionMinor;   // low half of that word
extern uint16_t VersionRelease; // high half of the file version's least significant word
extern uint16_t VersionBuild;   // low half of that word

// The record's note as it stands in the file.
inline constexpr char VersionNoteOwner[] = "Tarnwick";
inline constexpr uint32_t VersionNoteType = 1;
inline constexpr uint32_t VersionNoteDescSize = 16;

// Reads the file version from the version record of `file`. False when the file cannot be read, is not an
// ELF file of this machine's byte order, carries no record, or its record is too short to hold the file
// version; the four numbers are then zero.
bool ReadFileVersion(const QString& file, uint16_t& Major, uint16_t& Minor, uint16_t& Release, uint16_t& Build);

// ReadFileVersion on the running program's own file.
bool GetFileVersion(uint16_t& Major, uint16_t& Minor, uint16_t& Release, uint16_t& Build);

// Text := "Version %d.%d.%d. Build: %d" from the running program's record, or empty text when it has none.
// Stores the four numbers read (zero without a record) in VersionMajor .. VersionBuild in both cases.
void GetVersionText(QString& Text);
// The same for a given file.
void GetVersionText(const QString& file, QString& Text);

// The running program's version as one text, "major.minor.release.build" ("1.0.0.100"), read once from its
// version record: the run records keep it and the About box names it beside its label. Empty text when the
// program file carries no record.
QString ProgramVersion();
