// The version reader, the About box, the input dialog and the command pictures.
#include "rtl/VersionInfo.h"
#include "window/About.h"
#include "window/Icons.h"
#include "window/InpDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstring>
#include <elf.h>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// Texts in failure messages as text.
QT_BEGIN_NAMESPACE
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
// googletest finds PrintTo through the namespace of its argument's type, so the function has to
// stand in the namespace of QString, which these macros open and close when Qt is built with one.
QT_END_NAMESPACE

namespace {

// googletest calls SetUp once before the first test and TearDown after the last, so the tests
// share one QApplication. Without it no widget, font or pixmap could be made.
class QtApplication : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The platform is chosen when QApplication is constructed, so the variable must be set
        // before that. A value already in the environment wins, which lets the tests run on a real
        // display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv for its whole life, so they are static
        // instead of locals that end with SetUp.
        static int argc = 1;
        static char name[] = "version_dialogs_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    }
    void TearDown() override { app_.reset(); }

private:
    // Released in TearDown, so that the application is gone before static objects are destroyed at
    // program exit.
    std::unique_ptr<QApplication> app_;
};

// The initializer registers the environment before main runs. googletest takes ownership of the
// object, so it must not be deleted here; the pointer exists only to have something to initialize.
[[maybe_unused]] ::testing::Environment* const qtApplication = ::testing::AddGlobalTestEnvironment(new QtApplication);

// Runs `act` on the modal dialog once `dialog` is showing modally, then exec()s it. Should `act` leave the
// dialog open, it is closed with result -1 so that the test fails instead of hanging.
int ExecWith(QDialog& dialog, const std::function<void(QWidget* modal)>& act)
{
    // The timer cannot fire before exec() runs its event loop, and by then the dialog is the
    // active modal widget. With the dialog as context the call is dropped if the dialog is
    // destroyed first.
    QTimer::singleShot(0, &dialog, [&dialog, act] {
        QWidget* modal = QApplication::activeModalWidget();
        EXPECT_EQ(modal, &dialog);
        if (modal)
            act(modal);
        if (dialog.isVisible())
            dialog.done(-1);
    });
    return dialog.exec();
}

void PressKey(QWidget* target, int key, const QString& text = QString())
{
    // sendEvent delivers at once, so the key's effect is complete on return. The press may already
    // close the dialog; the release then still goes to a live widget, because the dialogs belong
    // to the calling test. A line edit inserts the event's text, not its key code.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// --- Files with and without a version record ---------------------------------------------------------

QByteArray Words(std::initializer_list<uint32_t> words)
{
    // The words are stored in this machine's byte order, the same order that ElfWithNotes declares
    // in EI_DATA. The two must agree, or sizes and version numbers would be read with their bytes
    // swapped.
    QByteArray bytes;
    for (uint32_t word : words)
        bytes.append(reinterpret_cast<const char*>(&word), sizeof word);
    return bytes;
}

QByteArray Padded(QByteArray bytes)
{
    // Adds zero bytes up to the next multiple of 4: 5 bytes become 8, while 8 bytes, or none, stay
    // as they are.
    while (bytes.size() % 4)
        bytes.append('\0');
    return bytes;
}

QByteArray Note(const QByteArray& owner, uint32_t type, const QByteArray& desc)
{
    // The name size counts the closing zero byte, but neither size counts the padding. "GNU" with
    // a 20-byte description gives sizes 4 and 20 and a note of 12 + 4 + 20 = 36 bytes.
    const QByteArray name = owner + '\0';
    return Words({uint32_t(name.size()), uint32_t(desc.size()), type}) + Padded(name) + Padded(desc);
}

// A minimal ELF file of this machine's byte order whose only content is one note section.
template <class Ehdr, class Shdr>
QByteArray ElfWithNotes(unsigned char elfClass, const QByteArray& notes)
{
    // The length is given because the text holds zero bytes. It starts with an empty name at 0,
    // then .shstrtab at 1 and .note.test at 11; the sh_name values below are these offsets and
    // must change with the text.
    const QByteArray names("\0.shstrtab\0.note.test\0", 22);
    Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = elfClass;
    header.e_ident[EI_DATA] = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? ELFDATA2LSB : ELFDATA2MSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_EXEC;
    header.e_version = EV_CURRENT;
    header.e_ehsize = sizeof(Ehdr);
    header.e_shentsize = sizeof(Shdr);
    // Section 0 is the empty entry that ELF reserves, 1 holds the names and 2 the notes;
    // e_shstrndx points at the names.
    header.e_shnum = 3;
    header.e_shstrndx = 1;
    // The file is laid out as header, notes, names, section table. In a 64-bit file with a 36-byte
    // note, the notes start at 64, the names at 100 and the table at 122.
    const auto notesAt = sizeof(Ehdr);
    const auto namesAt = notesAt + notes.size();
    header.e_shoff = namesAt + names.size();

    Shdr sections[3]{};
    sections[1].sh_name = 1;
    sections[1].sh_type = SHT_STRTAB;
    sections[1].sh_offset = namesAt;
    sections[1].sh_size = names.size();
    sections[2].sh_name = 11;
    sections[2].sh_type = SHT_NOTE;
    sections[2].sh_flags = SHF_ALLOC;
    sections[2].sh_offset = notesAt;
    sections[2].sh_size = notes.size();
    sections[2].sh_addralign = 4;

    QByteArray file(reinterpret_cast<const char*>(&header), sizeof header);
    // The pieces must be appended in the order from which the offsets above were computed.
    file += notes + names;
    file.append(reinterpret_cast<const char*>(sections), sizeof sections);
    return file;
}

// A failed write is reported with ADD_FAILURE, since an ASSERT cannot be used in a function that
// returns a value. The path is returned in either case, and the file is closed by then, so the
// caller can read it.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

// The four numbers are globals that outlive a test. Setting them to a value no record here
// contains shows whether a later call really wrote them.
void ResetVersionNumbers(uint16_t value) { VersionMajor = VersionMinor = VersionRelease = VersionBuild = value; }

// File version 2.3.4.5, product version 9.9.9.9 (never read).
const QByteArray VersionDesc = Words({0x00020003, 0x00040005, 0x00090009, 0x00090009});
// A well-formed note with another owner and type, which the reader must step over to reach a
// version note behind it.
const QByteArray OtherNote = Note("GNU", NT_GNU_BUILD_ID, QByteArray(20, '\x5a'));

} // namespace

// --- Version reader ----------------------------------------------------------------------------------------

TEST(VersionReader, ReadsTheRecordOfTheRunningProgram)
{
    // Both the globals and the text start with wrong content, so the checks pass only if
    // GetVersionText replaces all of it.
    ResetVersionNumbers(77);
    QString text = QStringLiteral("stale");
    GetVersionText(text);
    EXPECT_EQ(text, QStringLiteral("Version 1.0.0. Build: 100"));
    EXPECT_EQ(VersionMajor, 1);
    EXPECT_EQ(VersionMinor, 0);
    EXPECT_EQ(VersionRelease, 0);
    EXPECT_EQ(VersionBuild, 100);

    uint16_t major = 0, minor = 0, release = 0, build = 0;
    ASSERT_TRUE(GetFileVersion(major, minor, release, build));
    EXPECT_EQ((std::vector<int>{major, minor, release, build}), (std::vector<int>{1, 0, 0, 100}));
}

TEST(VersionReader, TheProgramCarriesTheRecord)
{
    // The program is built beside the tests.
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/tarnwick");
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString() << " is not built";
    QString text;
    GetVersionText(program, text);
    EXPECT_EQ(text, QStringLiteral("Version 1.0.0. Build: 100"));
}

TEST(VersionReader, ReadsTheNumbersFromTheFileItIsGiven)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The cases cover both ELF classes, a version note that is not the first note, and a
    // description cut to its first 8 bytes, which hold the whole file version.
    struct Case {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"elf64", ElfWithNotes<Elf64_Ehdr, Elf64_Shdr>(ELFCLASS64, Note(VersionNoteOwner, 1, VersionDesc))},
        {"elf32", ElfWithNotes<Elf32_Ehdr, Elf32_Shdr>(ELFCLASS32, Note(VersionNoteOwner, 1, VersionDesc))},
        {"after-another-note",
         ElfWithNotes<Elf64_Ehdr, Elf64_Shdr>(ELFCLASS64, OtherNote + Note(VersionNoteOwner, 1, VersionDesc))},
        {"file-version-only",
         ElfWithNotes<Elf64_Ehdr, Elf64_Shdr>(ELFCLASS64, Note(VersionNoteOwner, 1, VersionDesc.left(8)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = WriteFile(dir, QString::fromLatin1(c.name), c.file);
        uint16_t major = 0, minor = 0, release = 0, build = 0;
        ASSERT_TRUE(ReadFileVersion(path, major, minor, release, build));
        // Each word holds two numbers, the higher half first: 0x00020003 gives 2 and 3, 0x00040005
        // gives 4 and 5. The nines of the product version must not turn up.
        EXPECT_EQ((std::vector<int>{major, minor, release, build}), (std::vector<int>{2, 3, 4, 5}));

        // The same file is read again through GetVersionText, which also fills the globals. The
        // text names the first three numbers as the version and the fourth as the build.
        ResetVersionNumbers(77);
        QString text;
        GetVersionText(path, text);
        EXPECT_EQ(text, QStringLiteral("Version 2.3.4. Build: 5"));
        EXPECT_EQ((std::vector<int>{VersionMajor, VersionMinor, VersionRelease, VersionBuild}),
                  (std::vector<int>{2, 3, 4, 5}));
    }
}

TEST(VersionReader, FileWithoutRecordGivesNoVersion)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The cases fail at successive depths: no readable ELF file, no matching note, then a matching
    // note that is too short. left(4) keeps only two of the four numbers, while chopped(12) leaves
    // 4 bytes of a description whose size still says 16.
    struct Case {
        const char* name;
        QString path;
    } cases[] = {
        {"missing file", dir.filePath(QStringLiteral("missing"))},
        {"empty file", WriteFile(dir, QStringLiteral("empty"), QByteArray())},
        {"text file", WriteFile(dir, QStringLiteral("text"), "Version 1.0.0. Build: 100\n")},
        {"truncated ELF header", WriteFile(dir, QStringLiteral("truncated"),
                                           ElfWithNotes<Elf64_Ehdr, Elf64_Shdr>(ELFCLASS64, OtherNote).left(20))},
        {"no version note",
         WriteFile(dir, QStringLiteral("other-note"), ElfWithNotes<Elf64_Ehdr, Elf64_Shdr>(ELFCLASS64, OtherNote))},
        {"other owner", WriteFile(dir, QStringLiteral("other-owner"),
                                  ElfWithNotes<Elf64_Ehdr, Elf64_Shdr>(ELFCLASS64, Note("Tarnwic", 1, VersionDesc)))},
        {"other type",
         WriteFile(dir, QStringLiteral("other-type"),
                   ElfWithNotes<Elf64_Ehdr, Elf64_Shdr>(ELFCLASS64, Note(VersionNoteOwner, 2, VersionDesc)))},
        {"record without whole file version",
         WriteFile(dir, QStringLiteral("short"),
                   ElfWithNotes<Elf64_Ehdr, Elf64_Shdr>(ELFCLASS64, Note(VersionNoteOwner, 1, VersionDesc.left(4))))},
        {"record cut off by the section's end",
         WriteFile(
             dir, QStringLiteral("cut"),
             ElfWithNotes<Elf64_Ehdr, Elf64_Shdr>(ELFCLASS64, Note(VersionNoteOwner, 1, VersionDesc).chopped(12)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The outputs start at 7 because a failed read must set them to zero, not merely leave
        // them alone.
        uint16_t major = 7, minor = 7, release = 7, build = 7;
        EXPECT_FALSE(ReadFileVersion(c.path, major, minor, release, build));
        EXPECT_EQ((std::vector<int>{major, minor, release, build}), (std::vector<int>{0, 0, 0, 0}));

        // GetVersionText reports failure through an empty text and zeroed globals, so neither the
        // stale text nor the 77s may survive.
        ResetVersionNumbers(77);
        QString text = QStringLiteral("stale");
        GetVersionText(c.path, text);
        EXPECT_TRUE(text.isEmpty()) << text.toStdString();
        EXPECT_EQ((std::vector<int>{VersionMajor, VersionMinor, VersionRelease, VersionBuild}),
                  (std::vector<int>{0, 0, 0, 0}));
    }
}

TEST(VersionReader, ProgramFileStrippedOfItsRecordHasNoVersion)
{
    const QString objcopy = QStandardPaths::findExecutable(QStringLiteral("objcopy"));
    if (objcopy.isEmpty())
        GTEST_SKIP() << "objcopy is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = QCoreApplication::applicationFilePath();
    const QString stripped = dir.filePath(QStringLiteral("stripped"));
    const QString copy = dir.filePath(QStringLiteral("copy"));
    // The second run copies the program with nothing removed. It is the control: if that copy
    // still has its version, the missing one is due to the removed section and not to objcopy
    // rewriting the file.
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("--remove-section=.note.tarnwick.version"), program, stripped},
          QStringList{program, copy}}) {
        QProcess process;
        process.start(objcopy, arguments);
        // The wait also fails when the process cannot be started or takes more than a minute; an
        // exit code would mean nothing then.
        ASSERT_TRUE(process.waitForFinished(60000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }

    uint16_t major, minor, release, build;
    EXPECT_FALSE(ReadFileVersion(stripped, major, minor, release, build));
    EXPECT_TRUE(ReadFileVersion(copy, major, minor, release, build));
    EXPECT_EQ((std::vector<int>{major, minor, release, build}), (std::vector<int>{1, 0, 0, 100}));
}

// --- About box ---------------------------------------------------------------------------------------------

TEST(AboutBox, ShowsTitleVersionAndTheEnginesItRunsOn)
{
    // The box is never opened here: its constructor alone reads the version and fills the labels.
    TAboutBox box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About Tarnwick"));
    EXPECT_EQ(box.ProductName->text(), QStringLiteral("Tarnwick"));
    EXPECT_EQ(box.Version->text(), QStringLiteral("Version 1.0.0"));
    EXPECT_FALSE(box.Author->text().isEmpty());
    EXPECT_EQ((std::vector<int>{VersionMajor, VersionMinor, VersionRelease, VersionBuild}),
              (std::vector<int>{1, 0, 0, 100}));

    const QString comments = box.Comments->text();
    for (const QString& name : {QStringLiteral("Qt ") + QString::fromLatin1(qVersion()), QStringLiteral("SQLite 3."),
                                QStringLiteral("Firebird"), QStringLiteral("PostgreSQL"), QStringLiteral("libpq")})
        EXPECT_TRUE(comments.contains(name)) << name.toStdString() << " missing from " << comments.toStdString();

    // Four lines that fit the fixed label.
    const QStringList lines = comments.split(u'\n');
    EXPECT_EQ(lines.size(), 4);
    const QFontMetrics metrics(box.Comments->font());
    // The label is 59 pixels high, so four lines fit with a line spacing of up to 14 (56 pixels),
    // while 15 would need 60. A longer text or a larger font fails here before it is cut off on
    // screen.
    EXPECT_LE(metrics.lineSpacing() * lines.size(), box.Comments->height());
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), box.Comments->width()) << line.toStdString();

    const QPixmap icon = box.ProgramIcon->pixmap();
    ASSERT_FALSE(icon.isNull());
    // The picture has exactly the size of its label, so it is neither cropped nor surrounded by a
    // margin.
    EXPECT_EQ(icon.size(), box.ProgramIcon->size());
}

TEST(AboutBox, OpenedAgainShowsTheSameWithoutReadingTheVersionAgain)
{
    TAboutBox box; // kept by its owner between openings
    const int first = ExecWith(box, [&](QWidget*) { box.OKButton->click(); });
    EXPECT_EQ(first, QDialog::Accepted);

    ResetVersionNumbers(9); // a second read would put 1.0.0.100 back
    const int second = ExecWith(box, [&](QWidget*) {
        EXPECT_EQ(box.windowTitle(), QStringLiteral("About Tarnwick"));
        EXPECT_EQ(box.ProductName->text(), QStringLiteral("Tarnwick"));
        EXPECT_EQ(box.Version->text(), QStringLiteral("Version 1.0.0"));
        // The key goes to the widget that has the focus, as a real key press would, or to the box
        // itself when none has it.
        PressKey(box.focusWidget() ? box.focusWidget() : &box, Qt::Key_Return);
    });
    EXPECT_EQ(second, QDialog::Accepted);
    // The nines are still there, so the second opening took its version text from the labels
    // filled at construction.
    EXPECT_EQ((std::vector<int>{VersionMajor, VersionMinor, VersionRelease, VersionBuild}),
              (std::vector<int>{9, 9, 9, 9}));
}

// `tarnwick --version` gives the version reader's text of the program's record: the About box's version and
// the build, the same four numbers that the run records carry.
TEST(VersionText, TheVersionOptionTheAboutBoxAndTheRunRecordsNameOneVersion)
{
    // Constructing the box also puts the program's numbers into the globals used below, which the
    // test before may have left at 9.
    TAboutBox box;
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/tarnwick");
    QProcess p;
    p.start(program, {QStringLiteral("--version")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(out, QStringLiteral("Tarnwick Version 1.0.0. Build: 100\n"));
    // The line above pins the literal text; this one ties the same output to the label of the box
    // and to the global build number.
    EXPECT_EQ(out, QStringLiteral("Tarnwick %1. Build: %2\n").arg(box.Version->text()).arg(VersionBuild));
    EXPECT_TRUE(p.readAllStandardError().isEmpty());
    const QString numbers =
        QStringLiteral("%1.%2.%3.%4").arg(VersionMajor).arg(VersionMinor).arg(VersionRelease).arg(VersionBuild);
    // TARNWICK_VERSION is a string literal fixed at compile time, whereas `numbers` was read from
    // the record at run time. The test fails if only one of them is changed for a new version.
    EXPECT_EQ(QStringLiteral(TARNWICK_VERSION), numbers);
    // The records keep the four numbers of the same record, and the About box names them as its build.
    EXPECT_EQ(ProgramVersion(), numbers);
    EXPECT_TRUE(box.Comments->text().startsWith(QStringLiteral("Build %1, Qt ").arg(numbers)))
        << box.Comments->text().toStdString();

    p.start(program, {QStringLiteral("--help")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(QLatin1String("tarnwick --version")));
}

// --- Layout of both dialogs --------------------------------------------------------------------------------

TEST(DialogLayout, ControlsStandWhereTheFormsPutThem)
{
    TAboutBox about;
    TInputDlg input;
    // Controls are looked up by object name at any depth, so renaming one breaks its row.
    // Positions are relative to the control's parent, not always to the dialog.
    struct Case {
        QWidget* dialog;
        const char* name;
        QRect geometry; // a zero width or height: that extent is the control's own
    } cases[] = {
        {&about, "AboutPanel", {8, 8, 281, 161}}, {&about, "ProgramIcon", {8, 8, 65, 57}},
        {&about, "ProductName", {88, 16, 0, 0}},  {&about, "Version", {88, 35, 0, 0}},
        {&about, "Author", {88, 54, 0, 0}},       {&about, "Comments", {8, 94, 265, 59}},
        {&about, "OKButton", {111, 180, 75, 25}}, {&input, "Bevel1", {9, 8, 273, 121}},
        {&input, "Label1", {17, 24, 257, 51}},    {&input, "Edit1", {71, 90, 150, 0}},
        {&input, "OKBtn", {61, 140, 0, 0}},       {&input, "CancelBtn", {149, 140, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* control = c.dialog->findChild<QWidget*>(QLatin1String(c.name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->pos(), c.geometry.topLeft());
        if (c.geometry.width()) {
            EXPECT_EQ(control->width(), c.geometry.width());
        }
        if (c.geometry.height()) {
            EXPECT_EQ(control->height(), c.geometry.height());
        }
    }

    // Fixed client areas.
    EXPECT_EQ(about.minimumSize(), QSize(298, 213));
    EXPECT_EQ(about.maximumSize(), QSize(298, 213));
    EXPECT_EQ(input.minimumSize(), QSize(292, 173));
    EXPECT_EQ(input.maximumSize(), QSize(292, 173));
    EXPECT_TRUE(about.OKButton->isDefault());
    EXPECT_TRUE(input.OKBtn->isDefault());
    EXPECT_EQ(input.windowTitle(), QStringLiteral("InputDialog"));
    // The order in which Tab moves: from the answer to OK, then to Cancel.
    EXPECT_EQ(input.Edit1->nextInFocusChain(), input.OKBtn);
    EXPECT_EQ(input.OKBtn->nextInFocusChain(), input.CancelBtn);
}

// --- Input dialog ------------------------------------------------------------------------------------------

TEST(InputDialog, ProposedAnswerIsSelectedSoEnterTakesItAndTypingReplacesIt)
{
    // The cases depend on their order: each opens the dialog in the state the last one left,
    // accepted, cancelled or typed over. The last case needs the typing before it to show that the
    // new proposal is selected again.
    TInputDlg dialog; // one dialog, reused for every question as the program does
    // The key code is what closes the dialog on Enter or Escape; the text is what the line edit
    // inserts for a digit.
    struct Key {
        int key;
        const char* text;
    };
    struct Case {
        const char* name;
        const char* proposed;
        std::vector<Key> keys;
        int result;
        const char* answer;
    } cases[] = {
        {"Enter right after opening", "100000", {{Qt::Key_Return, "\r"}}, QDialog::Accepted, "100000"},
        {"keypad Enter", "2500", {{Qt::Key_Enter, "\r"}}, QDialog::Accepted, "2500"},
        {"Escape", "100000", {{Qt::Key_Escape, "\x1b"}}, QDialog::Rejected, "100000"},
        {"typing", "100000", {{Qt::Key_5, "5"}, {Qt::Key_0, "0"}, {Qt::Key_Return, "\r"}}, QDialog::Accepted, "50"},
        {"asked again after typing", "750", {{Qt::Key_1, "1"}, {Qt::Key_Return, "\r"}}, QDialog::Accepted, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.setWindowTitle(QStringLiteral("SQL Insert Test"));
        dialog.Label1->setText(QStringLiteral("How many records\nshall the test insert?"));
        dialog.Edit1->setText(QString::fromLatin1(c.proposed));
        const int result = ExecWith(dialog, [&](QWidget* modal) {
            // The focus and the selection are checked before any key is sent, as the results
            // depend on them. With "100000" selected, 5 replaces it all and 0 follows, giving
            // "50"; without the selection the digits would be added to the proposal.
            QWidget* focus = modal->focusWidget();
            EXPECT_EQ(focus, dialog.Edit1);
            EXPECT_EQ(dialog.Edit1->selectedText(), QString::fromLatin1(c.proposed));
            for (const Key& key : c.keys)
                PressKey(focus ? focus : modal, key.key, QString::fromLatin1(key.text));
        });
        EXPECT_EQ(result, c.result);
        // Escape changes only the result: the proposed text stays in the field, so a caller must
        // look at the result before using the answer.
        EXPECT_EQ(dialog.Edit1->text(), QString::fromLatin1(c.answer));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("SQL Insert Test"));
    }
}

TEST(InputDialog, QuestionKeepsItsLineBreaks)
{
    TInputDlg dialog;
    dialog.Label1->setText(QStringLiteral("First line\nsecond line"));
    // The height the label wants at its real width is measured against the line spacing of its own
    // font, so the check holds for whatever font is installed.
    const int oneLine = QFontMetrics(dialog.Label1->font()).lineSpacing();
    // Both lines are short enough for one line; the break alone makes the second.
    EXPECT_GE(dialog.Label1->heightForWidth(dialog.Label1->width()), 2 * oneLine);
    EXPECT_EQ(dialog.Label1->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

// --- Pictures ----------------------------------------------------------------------------------------------

TEST(CommandPictures, EveryPictureOfTheActionTableIsThereWithAndWithoutTheTheme)
{
    const QString theme = IconThemeFolder();
    ASSERT_FALSE(theme.isEmpty()) << "the Adwaita icon theme is not installed";
    QTemporaryDir noTheme;
    ASSERT_TRUE(noTheme.isValid());
    const int used[] = {1, 2, 3, 4, 7, 12, 13, 14, 15, 16, 19, 20, 31};
    // Three sources are tried: the installed theme, a folder that exists but holds no pictures,
    // and no folder at all. Each picture must come out of all three.
    for (const QString& folder : {theme, noTheme.path(), QString()}) {
        for (int index : used) {
            SCOPED_TRACE(testing::Message() << "picture " << index << " from '" << folder.toStdString() << "'");
            const QIcon icon = CommandIcon(index, folder);
            ASSERT_FALSE(icon.isNull());
            // An icon can be non-null and still draw nothing, so it is also rendered at 24 pixels.
            EXPECT_FALSE(icon.pixmap(24).isNull());
        }
    }
    for (int index : used)
        EXPECT_FALSE(CommandIcon(index).isNull()) << index;
    // These numbers lie below, between and above the used ones. Each must give a null icon, so
    // giving a picture to one of them means moving it to `used`.
    for (int unused : {-1, 0, 5, 6, 8, 11, 17, 30, 32})
        EXPECT_TRUE(CommandIcon(unused).isNull()) << unused;
}

TEST(AppIcon, IsDrawnAtTheUsualSizes)
{
    const QIcon icon = AppIcon();
    ASSERT_FALSE(icon.isNull());
    for (int side : {16, 32, 48}) {
        SCOPED_TRACE(side);
        const QImage image = icon.pixmap(side).toImage();
        // A wrong size ends the test here, because the pixel positions below are valid only for an
        // image of this size.
        ASSERT_EQ(image.size(), QSize(side, side));
        // For side 16 this looks at pixel (8, 8) and then at the top right one, (15, 0). Only the
        // opacity counts, so the drawing may change its colours freely.
        EXPECT_GT(qAlpha(image.pixel(side / 2, side / 2)), 0); // something is drawn in the middle
        EXPECT_EQ(qAlpha(image.pixel(side - 1, 0)), 0);        // and the corner stays clear
    }
}
