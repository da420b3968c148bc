// The SQL Center's aids: the query picker, the reset and clear button, the SQL/Script pair and the watch on
// the editor's text.
#include "core/MainForm.h"

#include "rtl/Exceptions.h"

#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>

namespace {

// Strips code units up to 32 from both ends and keeps inner ones, so "\t a b\n" gives "a b".
// QString::trimmed would also take Unicode spaces such as the no-break space.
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
    // QueryIndex has to go to -1 with the picker, or QueryComboChange would take a new pick of the
    // same query for no change.
    QueryCombo->setCurrentIndex(-1);
    QueryIndex = -1;
    // The command toggles the panel, so it is run only to close it.
    if (!HelpPanel->isHidden())
        ac_HelpReadMeExecute();
    SQLMemo->clear();
    SQLRadio->setChecked(true);
    ClearStatus();
    update();
}

void TMainForm::tbtn_ClearSQLMemoClick()
{
    ResetSQLCenter();
    SQLMemo->setFocus();
}

void TMainForm::QueryComboChange()
{
    SQLMemo->setFocus();
    const int picked = QueryCombo->currentIndex();
    if (picked == QueryIndex)
        return;
    // The pick is held in a local and put back afterwards, so index and picker end on it whatever
    // NewSQL does to them.
    QueryIndex = picked;
    const int i = picked;
    NewSQL();
    QueryIndex = i;
    QueryCombo->setCurrentIndex(i);
    const QString fileName = QStringLiteral("%1Query%2.SQL").arg(QueryScriptFolder(i + 1)).arg(i + 1);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ResetSQLCenter();
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    }
    QString text = QString::fromLocal8Bit(file.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Just one line end is dropped: "a\n\n" keeps its blank last line.
    if (text.endsWith(u'\n'))
        text.chop(1);
    SQLMemo->setPlainText(text);
}

void TMainForm::SQLRadioClick()
{
    if (StatementKind == QLatin1String("Script"))
        LoadStatement(StatementText.trimmed());
    if (NoteBook->currentWidget() == SQLSheet && SQLControl)
        SQLControl->setFocus();
}

void TMainForm::ScriptRadioClick()
{
    // A Select is refused as a script: the choice goes back to SQL and the statement is not
    // reloaded here.
    if (StatementKind == QLatin1String("Select"))
        SQLRadio->setChecked(true);
    else
        LoadStatement(StatementText.trimmed());
    if (NoteBook->currentWidget() == SQLSheet && SQLControl)
        SQLControl->setFocus();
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
    const QString text = SQLMemo->toPlainText();
    if (text.isEmpty()) {
        QueryCombo->setCurrentIndex(-1);
        QueryIndex = -1;
        ClearStatus();
    }
    SQLModified = true;
    if (!CurrentEngine())
        return;
    bool complete = false;
    const QString s = StripFirstComment(text, complete);
    // A comment not yet closed leaves the loaded statement alone, and so do edits confined to the
    // first comment or the outer blanks.
    if (complete && trimmedControls(s) != trimmedControls(StatementText))
        LoadStatement(trimmedControls(s));
}
