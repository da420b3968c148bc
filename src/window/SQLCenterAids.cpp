// The SQL Center's aids: the query picker, the reset and clear button, the SQL/Script pair and the watch on
// the editor's text.
#include "window/MainForm.h"

#include "rtl/Exceptions.h"
#include "window/pages/SqlCenterPage.h"

#include <QFile>

namespace {

// Cuts characters with codes up to 32 from both ends. The second loop stops at a, so a text of
// nothing else gives an empty string.
QString trimmedControls(const QString& s)
{
    int a = 0, b = int(s.size());
    while (a < b && s[a].unicode() <= 32)
        ++a;
    while (b > a && s[b - 1].unicode() <= 32)
        --b;
    return s.mid(a, b - a);
}

} // namespace

void TMainForm::ResetSQLCenter()
{
    sqlCenter_->SetPickedQuery(-1);
    QueryIndex = -1;
    // The command toggles the panel, so it is called only while the panel is shown; otherwise it
    // would open it.
    if (sqlCenter_->ReadMeShown())
        ac_HelpReadMeExecute();
    sqlCenter_->Clear();
    sqlCenter_->ChooseSQLMode();
    ClearStatus();
    update();
}

void TMainForm::tbtn_ClearSQLMemoClick()
{
    ResetSQLCenter();
    sqlCenter_->FocusEditor();
}

void TMainForm::QueryComboChange()
{
    sqlCenter_->FocusEditor();
    const int picked = sqlCenter_->PickedQuery();
    // Picking the current query again only moves the focus, so edits to its text are not
    // overwritten.
    if (picked == QueryIndex)
        return;
    QueryIndex = picked;
    const int i = picked;
    NewSQL();
    // Set again after NewSQL, so that index and picker both name the picked query whatever that
    // call left in them.
    QueryIndex = i;
    sqlCenter_->SetPickedQuery(i);
    QString text, problem;
    if (!ReadQueryText(i, text, &problem)) {
        // The reset puts the index back to -1 before the throw, so the same query can be picked
        // again for another try.
        ResetSQLCenter();
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(QueryFileName(i), problem));
    }
    sqlCenter_->SetText(text);
}

QString TMainForm::QueryFileName(int index) const
{
    // Files count from 1: index 0 gives Query1.SQL.
    return QStringLiteral("%1Query%2.SQL").arg(QueryScriptFolder(index + 1)).arg(index + 1);
}

bool TMainForm::ReadQueryText(int index, QString& text, QString* problem) const
{
    QFile file(QueryFileName(index));
    if (!file.open(QIODevice::ReadOnly)) {
        if (problem)
            *problem = file.errorString();
        return false;
    }
    text = QString::fromLocal8Bit(file.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Only one break goes: "a\n\n" keeps "a\n".
    if (text.endsWith(u'\n')) // the last line's end starts no new line
        text.chop(1);
    return true;
}

void TMainForm::SQLRadioClick()
{
    if (statement_.StatementKind == QLatin1String("Script"))
        LoadStatement(statement_.StatementText.trimmed());
    if (CurrentPage() == sqlCenter_)
        sqlCenter_->FocusSQLControl();
}

void TMainForm::ScriptRadioClick()
{
    // A Select does not stay in script mode: the choice goes back to SQL.
    if (statement_.StatementKind == QLatin1String("Select"))
        sqlCenter_->ChooseSQLMode();
    else
        LoadStatement(statement_.StatementText.trimmed());
    if (CurrentPage() == sqlCenter_)
        sqlCenter_->FocusSQLControl();
}

QString TMainForm::StripFirstComment(const QString& text, bool& complete)
{
    QString s = text;
    const int a = int(s.indexOf(QLatin1String("/*")));
    if (a < 0) {
        complete = true;
        return s;
    }
    const int b = int(s.indexOf(QLatin1String("*/")));
    if (b < 0) {
        complete = false;
        return s;
    }
    const int count = b - a + 2;
    if (count > 0)
        s.remove(a, count);
    complete = true;
    return s;
}

void TMainForm::SQLMemoChange()
{
    const QString text = sqlCenter_->Text();
    if (text.isEmpty()) {
        sqlCenter_->SetPickedQuery(-1);
        QueryIndex = -1;
        ClearStatus();
    }
    SQLModified = true;
    if (!CurrentEngine())
        return;
    bool complete = false;
    const QString s = StripFirstComment(text, complete);
    // An unclosed comment holds the loading back, and a difference only in outer blanks loads
    // nothing.
    if (complete && trimmedControls(s) != trimmedControls(statement_.StatementText))
        LoadStatement(trimmedControls(s));
}
