// The SQL and log documents: New, Open, Save, Save As and the two questions that guard their contents.
#include "window/MainForm.h"

#include "rtl/Exceptions.h"
#include "rtl/Files.h"

#include "window/pages/SqlCenterPage.h"
#include "window/pages/TestLogPage.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

const QString kSqlFilter = QStringLiteral("SQL files (*.SQL)");
const QString kLogFilter = QStringLiteral("Log files (*.log)");

// The extension from the last dot on, dot included; empty when the name has none.
QString extensionOf(const QString& fileName)
{
    // The folder part is dropped first, so that a dot in a folder name is not taken for an
    // extension: "/data.v2/query" gives an empty text. The case of the letters is kept, which
    // matters to the callers that compare with ".SQL" and ".log" exactly.
    const QString name = QFileInfo(fileName).fileName();
    const int dot = int(name.lastIndexOf(u'.'));
    return dot < 0 ? QString() : name.mid(dot);
}

// The folder with a closing slash, or empty for a bare name: "/work/a.SQL" gives "/work/" and
// "New.SQL" gives nothing. SaveDocumentAs relies on the empty result to choose a default folder;
// absolutePath() alone would answer with the current directory.
QString folderOf(const QString& fileName)
{
    if (!fileName.contains(u'/'))
        return QString();
    return QFileInfo(fileName).absolutePath() + u'/';
}

// Writes the lines in the system's 8-bit encoding, each one ended by CR LF, the last included.
// readText undoes this: {"a", "b"} is stored as "a\r\nb\r\n" and read back as "a\nb".
void writeLines(const QStringList& lines, const QString& fileName)
{
    QFile file(fileName);
    QString problem;
    if (!OpenOutputFile(file, QIODevice::WriteOnly | QIODevice::Truncate, problem))
        throw EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, problem));
    QByteArray data;
    for (const QString& line : lines) {
        data += line.toLocal8Bit();
        data += "\r\n";
    }
    // QFile buffers its output, so a full disk may show up only at the flush. Flushing here turns
    // that into an exception, before the callers mark the document as saved.
    if (file.write(data) != data.size() || !file.flush())
        throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
}

QString readText(const QString& fileName)
{
    const QByteArray bytes = ReadWholeFile(fileName);
    // A document is text: a file with NUL bytes or bytes that are no text in the system's encoding (a
    // picture, a program) is refused, and the document in the pane stays as it was.
    QStringDecoder decode(QStringDecoder::System, QStringDecoder::Flag::Stateless);
    // decode() returns a proxy that does its work when it is converted to a QString. hasError()
    // therefore has to be asked after this line.
    QString text = decode(bytes);
    if (bytes.contains('\0') || decode.hasError())
        throw EFileError(QStringLiteral("\"%1\" is not a text file.").arg(fileName));
    // The pairs go first: replacing single CRs before them would turn each CR LF into two line
    // ends.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    if (text.endsWith(u'\n')) // the last line's end starts no new line
        text.chop(1);
    return text;
}

} // namespace

void TMainForm::ac_FileNewSQLExecute()
{
    if (RefuseWhileBusy())
        return;
    // NewSQL throws EAbort when the user cancels its question, so the page is switched only once
    // the document has really been reset.
    NewSQL();
    ShowPage(*sqlCenter_);
    sqlCenter_->FocusEditor();
}

void TMainForm::ac_FileNewLogExecute()
{
    if (RefuseWhileBusy())
        return;
    NewLog();
    ShowPage(*testLog_);
}

void TMainForm::ac_FileOpenExecute()
{
    if (RefuseWhileBusy())
        return;
    OpenDocument();
}

void TMainForm::ac_FileSaveExecute()
{
    if (RefuseWhileBusy())
        return;
    // The page in front decides which document is saved; on other pages the command does nothing.
    // DocumentExt is set first because SaveDocumentAs falls back on it for a name without an
    // extension.
    if (CurrentPage() == sqlCenter_) {
        DocumentExt = QStringLiteral(".SQL");
        SaveDocument(sqlCenter_->Lines(), SQLFileName);
    } else if (CurrentPage() == testLog_) {
        DocumentExt = QStringLiteral(".log");
        SaveDocument(testLog_->Lines(), LogFileName);
    }
}

void TMainForm::ac_FileSaveAsExecute()
{
    if (RefuseWhileBusy())
        return;
    if (CurrentPage() == sqlCenter_) {
        DocumentExt = QStringLiteral(".SQL");
        SaveDocumentAs(sqlCenter_->Lines(), SQLFileName);
    } else if (CurrentPage() == testLog_) {
        DocumentExt = QStringLiteral(".log");
        SaveDocumentAs(testLog_->Lines(), LogFileName);
    }
}

int TMainForm::AskSaveChanges(const QString& fileName)
{
    return dialogs_->MessageBox(this, TMsgType::Warning, QStringLiteral("Save file as"),
                                QStringLiteral("%1 has changed.\r\nDo you want to save the changes?").arg(fileName),
                                mbYes | mbNo | mbCancel, mbYes);
}

void TMainForm::AbandonDocumentCommand()
{
    // The engine list shows the engine in use again (an engine switch is what asked), the focus goes back.
    DBEngineCombo->setCurrentIndex(EngineIndex);
    GiveFocusBack();
    // This function does not return normally. The exception unwinds the whole command, which is
    // why callers go straight on after the call without testing for a cancel.
    throw EAbort();
}

void TMainForm::NewSQL()
{
    // Only a document that has a name of its own is asked about here. Typed text still called
    // "New.SQL" passes without a question; the engine and database switches call AskSaveTypedSQL
    // beforehand to cover it.
    if (SQLModified && SQLFileName != QLatin1String("New.SQL")) {
        const int answer = AskSaveChanges(SQLFileName);
        if (answer == mbCancel)
            AbandonDocumentCommand();
        if (answer == mbYes)
            SaveDocument(sqlCenter_->Lines(), SQLFileName);
    }
    // Taken after the save, which can change both the name and the modified flag, and before the
    // reset wipes the text. The engine and database switches copy this snapshot and give it to
    // RestoreSQLDocument when the connect fails.
    ResetSQLDocument = {sqlCenter_->Text(), SQLFileName, SQLModified};
    ResetSQLCenter();
    SQLFileName = QStringLiteral("New.SQL");
    SQLModified = false;
}

void TMainForm::AskSaveTypedSQL()
{
    if (!SQLModified || SQLFileName != QLatin1String("New.SQL") || sqlCenter_->Text().trimmed().isEmpty())
        return;
    // A query the picker loaded, unchanged, is in its file already.
    QString picked;
    if (QueryIndex >= 0 && ReadQueryText(QueryIndex, picked, nullptr) && picked == sqlCenter_->Text())
        return;
    const int answer = AskSaveChanges(SQLFileName);
    // No means the text may go: the caller's NewSQL then drops it without asking, as the name is
    // still "New.SQL".
    if (answer == mbNo)
        return;
    // Saved, the document is named and clean: NewSQL then resets it without asking again.
    if (answer == mbYes && !SaveDocumentAs(sqlCenter_->Lines(), SQLFileName).isEmpty())
        return;
    // Reached on Cancel, and also on Yes when the Save As dialog was cancelled or replacing a file
    // was declined. In both cases the text is not stored, so the command stops before resetting
    // it.
    AbandonDocumentCommand();
}

void TMainForm::RestoreSQLDocument(const TSQLDocument& document)
{
    sqlCenter_->SetText(document.Text);
    SQLFileName = document.FileName;
    // Set after the text, so that the stored flag stands whatever replacing the text did to it.
    SQLModified = document.Modified;
}

void TMainForm::NewLog()
{
    if (LogModified && LogFileName != QLatin1String("New.log")) {
        const int answer = AskSaveChanges(LogFileName);
        if (answer == mbCancel)
            AbandonDocumentCommand();
        if (answer == mbYes)
            SaveDocument(testLog_->Lines(), LogFileName);
    }
    testLog_->Clear();
    LogFileName = QStringLiteral("New.log");
    LogModified = false;
}

void TMainForm::SaveDocument(const QStringList& lines, const QString& fileName)
{
    // A file that is already there is overwritten without a question, since it is the document's
    // own. When there is none under that name, the user chooses one in SaveDocumentAs.
    if (QFileInfo::exists(fileName)) {
        writeLines(lines, fileName);
        const QString ext = extensionOf(fileName);
        if (ext == QLatin1String(".SQL"))
            SQLModified = false;
        else if (ext == QLatin1String(".log"))
            LogModified = false;
        return;
    }
    SaveDocumentAs(lines, fileName);
}

QString TMainForm::SaveDocumentAs(const QStringList& lines, const QString& fileName)
{
    // The old name, not the one chosen later, tells which document this is. Saving "New.SQL" as
    // "q.txt" thus still updates SQLFileName and SQLModified.
    QString ext = extensionOf(fileName);
    if (ext.isEmpty())
        ext = DocumentExt;
    QString folder = folderOf(fileName);
    if (folder.isEmpty()) {
        if (ext.toUpper() == QLatin1String(".SQL"))
            folder = SQLFolder;
        else if (ext.toLower() == QLatin1String(".log"))
            folder = LogFolder;
    }
    TFileDialogRequest request;
    request.title = QStringLiteral("Save As");
    request.folder = folder;
    request.fileName = QFileInfo(fileName).fileName();
    request.defaultExt = ext;
    request.filters = {kSqlFilter, kLogFilter, QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*.*)")};
    const QString lower = ext.toLower();
    // These positions follow the order of request.filters above and must change with it: ".log"
    // selects 1, and an extension that is not listed selects 3, all files.
    request.filterIndex = lower == QLatin1String(".sql")   ? 0
                          : lower == QLatin1String(".log") ? 1
                          : lower == QLatin1String(".txt") ? 2
                                                           : 3;
    const QString chosen = dialogs_->SaveFile(this, request);
    if (chosen.isEmpty())
        return QString();
    // The file dialog is told not to confirm overwriting, so the question is put here, with No as
    // the default. Declining returns an empty text, just as cancelling the dialog does.
    if (QFileInfo::exists(chosen)
        && dialogs_->MessageBox(this, TMsgType::Warning, QStringLiteral("Save file as"),
                                QStringLiteral("%1 already exists.\r\nDo you want to replace it?").arg(chosen),
                                mbYes | mbNo, mbNo)
               != mbYes)
        return QString();
    writeLines(lines, chosen);
    if (ext == QLatin1String(".SQL")) {
        // Callers pass SQLFileName itself as fileName, by reference, so this assignment changes
        // the parameter too. Don't read fileName below this point; the same goes for LogFileName.
        SQLFileName = chosen;
        SQLModified = false;
    } else if (ext == QLatin1String(".log")) {
        LogFileName = chosen;
        LogModified = false;
    }
    return chosen;
}

void TMainForm::OpenDocument()
{
    QString folder = DocumentExt == QLatin1String(".SQL")   ? SQLFolder
                     : DocumentExt == QLatin1String(".log") ? LogFolder
                                                            : QString();
    TFileDialogRequest request;
    request.title = QStringLiteral("Open");
    request.defaultExt = DocumentExt;
    const TPage* page = CurrentPage();
    if (page == sqlCenter_) {
        request.filters = {kSqlFilter};
    } else if (page == testLog_) {
        request.filters = {kLogFilter};
    } else {
        // Neither document is in front, so both kinds are offered, and the SQL folder replaces
        // whatever DocumentExt had selected.
        request.filters = {kSqlFilter, kLogFilter};
        folder = SQLFolder;
    }
    request.folder = folder;
    const QString chosen = dialogs_->OpenFile(this, request);
    if (chosen.isEmpty())
        return;
    const QString ext = extensionOf(chosen);
    if (ext == QLatin1String(".SQL")) {
        // Read before NewSQL: a file that is refused throws here, while the present document is
        // still untouched.
        const QString text = readText(chosen);
        NewSQL();
        sqlCenter_->SetText(text);
        // NewSQL has just set the name to "New.SQL" and cleared the flag, so name, folder and flag
        // are set after it and after SetText.
        SQLFileName = chosen;
        // The next dialog starts in this folder. The absolute path makes sure there is a slash,
        // without which folderOf would return an empty text.
        SQLFolder = folderOf(QFileInfo(chosen).absoluteFilePath());
        SQLModified = false;
        ShowPage(*sqlCenter_);
    } else if (ext == QLatin1String(".log")) {
        // The same order as for SQL: read first, then let NewLog ask about the present log, then
        // fill it.
        const QString text = readText(chosen);
        NewLog();
        testLog_->SetText(text);
        LogFileName = chosen;
        LogFolder = folderOf(QFileInfo(chosen).absoluteFilePath());
        LogModified = false;
        ShowPage(*testLog_);
    }
}
