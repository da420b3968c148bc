/*
 * Puts the build's version into the program as an ELF note and reads such a note back from a file
 * on disk. The text is checked and packed into words at compile time. Reading goes from
 * ReadFileVersion through the ELF identification, the section table and the notes of each note
 * section, and stops at the first matching record. The GetVersionText functions also leave the
 * result in the four Version variables, while ProgramVersion keeps its own text.
 */
#include "rtl/VersionInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include <cstring>
#include <elf.h>
#include <vector>

// These four hold the version of the file GetVersionText last looked at, and zeros before the
// first call or after a failed one.
uint16_t VersionMajor = 0;
uint16_t VersionMinor = 0;
uint16_t VersionRelease = 0;
uint16_t VersionBuild = 0;

#ifndef TARNWICK_VERSION
#error "TARNWICK_VERSION (\"major.minor.release.build\") must be defined by the build"
#endif

namespace {

// --- The record, built from the build's version text at compile time ---------------------------------

constexpr bool IsVersionText(const char* text)
{
    // Four fields of one to five digits, each at most 65535, so that a field fits 16 bits.
    // "1.2.3.65535" passes; "1.2.3.65536" and "1..2.3" do not. The digit limit also keeps value
    // far from overflowing.
    int fields = 1;
    int digits = 0;
    uint32_t value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == '.') {
            if (digits == 0)
                return false;
            ++fields;
            digits = 0;
            value = 0;
        } else if (*p >= '0' && *p <= '9') {
            value = value * 10 + uint32_t(*p - '0');
            if (++digits > 5 || value > 0xFFFF)
                return false;
        } else {
            return false;
        }
    }
    // No point follows the last field, so its digits are checked here: "1.2.3." fails.
    return fields == 4 && digits > 0;
}

constexpr uint32_t VersionField(const char* text, int index)
{
    int field = 0;
    uint32_t value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == '.') {
            if (field == index)
                return value;
            ++field;
            value = 0;
        } else {
            value = value * 10 + uint32_t(*p - '0');
        }
    }
    return value;
}

static_assert(IsVersionText(TARNWICK_VERSION), "TARNWICK_VERSION must read major.minor.release.build");

constexpr uint32_t Word(const char* text, int highField)
{
    return (VersionField(text, highField) << 16) | VersionField(text, highField + 1);
}

// An ELF note: header, owner name padded to four bytes, descriptor.
struct VersionNote {
    uint32_t nameSize;
    uint32_t descSize;
    uint32_t type;
    // Rounded up to a multiple of four, so an owner of 9 bytes takes 12; the initializer fills the
    // rest with zeros.
    char name[(sizeof(VersionNoteOwner) + 3) / 4 * 4];
    uint32_t desc[VersionNoteDescSize / 4];
};

// Kept although nothing refers to it: it is read back from the file, never from memory.
__attribute__((used, section(".note.tarnwick.version"), aligned(4)))
const VersionNote TheVersionNote = {sizeof(VersionNoteOwner),
                                    VersionNoteDescSize,
                                    VersionNoteType,
                                    "Tarnwick",
                                    {Word(TARNWICK_VERSION, 0), Word(TARNWICK_VERSION, 2),   // file version
                                     Word(TARNWICK_VERSION, 0), Word(TARNWICK_VERSION, 2)}}; // product version

// --- Reading it back ----------------------------------------------------------------------------------

struct FileVersionWords {
    uint32_t mostSignificant = 0;
    uint32_t leastSignificant = 0;
};

// A short read counts as a failure, so callers never use a partly filled buffer.
bool ReadAt(QFile& file, qint64 offset, void* into, qint64 size)
{
    return file.seek(offset) && file.read(static_cast<char*>(into), size) == size;
}

// Copied with memcpy because the offset need not suit a uint32_t. The caller makes sure that four
// bytes are there.
uint32_t WordAt(const std::vector<char>& bytes, uint64_t offset)
{
    uint32_t word;
    std::memcpy(&word, bytes.data() + offset, sizeof word);
    return word;
}

// With alignment 4, a size of 9 becomes 12 and 8 stays 8.
uint64_t Padded(uint64_t size, uint64_t alignment) { return (size + alignment - 1) / alignment * alignment; }

// Walks the notes of one note section. Returns true when it found the record and its descriptor holds
// the file version; sets `seen` when it found the record at all.
bool FindInNotes(const std::vector<char>& notes, uint64_t alignment, bool& seen, FileVersionWords& words)
{
    const uint64_t size = notes.size();
    uint64_t pos = 0;
    // A note header is three words, 12 bytes; a shorter rest ends the walk. Each round moves on by
    // at least 12, even for a note with no name and no descriptor.
    while (pos + 12 <= size) {
        const uint32_t nameSize = WordAt(notes, pos);
        const uint32_t descSize = WordAt(notes, pos + 4);
        const uint32_t type = WordAt(notes, pos + 8);
        const uint64_t nameAt = pos + 12;
        // The sizes come from the file, so the sums are made in 64 bits, where two 32-bit sizes
        // cannot wrap.
        const uint64_t descAt = nameAt + Padded(nameSize, alignment);
        // This bounds the name as well, which the comparison below reads in full.
        if (descAt > size)
            return false;
        if (nameSize == sizeof(VersionNoteOwner) && type == VersionNoteType
            && std::memcmp(notes.data() + nameAt, VersionNoteOwner, nameSize) == 0) {
            // Set before the descriptor is checked, so the caller can tell a damaged record from
            // none and stop searching.
            seen = true;
            if (descSize < 8 || descAt + descSize > size)
                return false;
            words.mostSignificant = WordAt(notes, descAt);
            words.leastSignificant = WordAt(notes, descAt + 4);
            return true;
        }
        pos = descAt + Padded(descSize, alignment);
    }
    return false;
}

template <class Ehdr, class Shdr>
bool FindVersionNote(QFile& file, FileVersionWords& words)
{
    const uint64_t fileSize = uint64_t(file.size());
    Ehdr header;
    if (!ReadAt(file, 0, &header, sizeof header) || header.e_shoff == 0 || header.e_shnum == 0
        || header.e_shentsize != sizeof(Shdr))
        return false;
    const uint64_t tableSize = uint64_t(header.e_shnum) * sizeof(Shdr);
    // Written as a subtraction because e_shoff + tableSize could wrap for a large offset; the
    // first test keeps the subtraction from going below zero.
    if (header.e_shoff > fileSize || tableSize > fileSize - header.e_shoff)
        return false;
    std::vector<Shdr> sections(header.e_shnum);
    if (!ReadAt(file, qint64(header.e_shoff), sections.data(), qint64(tableSize)))
        return false;

    for (const Shdr& section : sections) {
        if (section.sh_type != SHT_NOTE || section.sh_size == 0)
            continue;
        // A section that reaches past the end of the file is passed over and the search goes on.
        // This also limits the buffer below to the size of the file.
        if (section.sh_offset > fileSize || section.sh_size > fileSize - section.sh_offset)
            continue;
        std::vector<char> notes(section.sh_size);
        if (!ReadAt(file, qint64(section.sh_offset), notes.data(), qint64(notes.size())))
            return false;
        bool seen = false;
        // An alignment other than 8 is treated as 4.
        if (FindInNotes(notes, section.sh_addralign == 8 ? 8 : 4, seen, words))
            return true;
        if (seen) // the record is there but does not hold a whole file version
            return false;
    }
    return false;
}

bool ReadFileVersionWords(const QString& fileName, FileVersionWords& words)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    unsigned char ident[EI_NIDENT];
    if (!ReadAt(file, 0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        return false;
    // Headers and notes are read straight into native structures without swapping bytes, so a file
    // of the other byte order is refused.
    const unsigned char nativeOrder = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? ELFDATA2LSB : ELFDATA2MSB;
    if (ident[EI_DATA] != nativeOrder)
        return false;
    // The class decides the layout of the headers, so a 64-bit program can read a 32-bit file and
    // the other way round.
    switch (ident[EI_CLASS]) {
    case ELFCLASS64:
        return FindVersionNote<Elf64_Ehdr, Elf64_Shdr>(file, words);
    case ELFCLASS32:
        return FindVersionNote<Elf32_Ehdr, Elf32_Shdr>(file, words);
    default:
        return false;
    }
}

QString ProgramFile()
{
#ifdef Q_OS_LINUX
    // The file the process was started from, even if it has been replaced or removed since.
    return QStringLiteral("/proc/self/exe");
#else
    return QCoreApplication::applicationFilePath();
#endif
}

} // namespace

bool ReadFileVersion(const QString& file, uint16_t& Major, uint16_t& Minor, uint16_t& Release, uint16_t& Build)
{
    FileVersionWords words;
    const bool found = ReadFileVersionWords(file, words);
    if (!found)
        words = FileVersionWords();
    // Undoes Word: 0x00030001 gives major 3 and minor 1. All four results are set on failure too,
    // to zero, and GetVersionText relies on that.
    Major = uint16_t(words.mostSignificant >> 16);
    Minor = uint16_t(words.mostSignificant & 0xFFFF);
    Release = uint16_t(words.leastSignificant >> 16);
    Build = uint16_t(words.leastSignificant & 0xFFFF);
    return found;
}

bool GetFileVersion(uint16_t& Major, uint16_t& Minor, uint16_t& Release, uint16_t& Build)
{
    return ReadFileVersion(ProgramFile(), Major, Minor, Release, Build);
}

void GetVersionText(const QString& file, QString& Text)
{
    uint16_t major, minor, release, build;
    if (ReadFileVersion(file, major, minor, release, build))
        Text = QString::asprintf("Version %d.%d.%d. Build: %d", major, minor, release, build);
    else
        Text.clear();
    // Copied after a failure as well, so the variables never keep the numbers of an earlier file
    // beside an empty Text.
    VersionMajor = major;
    VersionMinor = minor;
    VersionRelease = release;
    VersionBuild = build;
}

void GetVersionText(QString& Text) { GetVersionText(ProgramFile(), Text); }

QString ProgramVersion()
{
    // Read once, at the first call, and kept for the life of the process; a failed read is kept
    // too, as an empty text.
    static const QString version = [] {
        uint16_t major, minor, release, build;
        return GetFileVersion(major, minor, release, build)
                   ? QString::asprintf("%d.%d.%d.%d", major, minor, release, build)
                   : QString();
    }();
    return version;
}
