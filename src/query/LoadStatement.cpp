// Classifying a statement by its first word, loading it into the engine's main query, and the random
// P_START / P_STOP window inside Table1.
#include "core/MainForm.h"

#include "db/DataSet.h"
#include "db/sqlite/DBISAMComponents.h"
#include "engines/DbDBISAM.h"

#include <QDateTime>
#include <QRadioButton>
#include <random>

namespace {

bool isBlankOrControl(QChar c) { return c.unicode() <= 32; }

QStringView trimmedControls(QStringView s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && isBlankOrControl(s[a]))
        ++a;
    while (b > a && isBlankOrControl(s[b - 1]))
        --b;
    return s.mid(a, b - a);
}

// True when the text, without the blanks and control characters around it, is the word in any letter case
// (only the letters a to z count as lower case).
bool isWord(QStringView s, QLatin1String word)
{
    const QStringView t = trimmedControls(s);
    if (t.size() != word.size())
        return false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        const char16_t upper = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
        if (upper != char16_t(word[i].unicode()))
            return false;
    }
    return true;
}

std::mt19937& generator()
{
    // Seeded once from the clock.
    static std::mt19937 g(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
    return g;
}

} // namespace

// Read from either thread: the choice is mirrored by the radio button's handler.
bool TMainForm::ScriptMode() const { return ScriptChosen.load(); }

void TMainForm::LoadStatement(const QString& text)
{
    if (SQLPrepared)
        UnprepareStatement();
    const QStringView head = trimmedControls(text).left(7);
    StatementText.clear();
    QString kind;
    if (isWord(head, QLatin1String("SELECT")))
        kind = QStringLiteral("Select");
    else if (isWord(head, QLatin1String("INSERT")))
        kind = QStringLiteral("Insert");
    else if (isWord(head, QLatin1String("UPDATE")))
        kind = QStringLiteral("Update");
    else if (isWord(head, QLatin1String("DELETE")))
        kind = QStringLiteral("Delete");
    else if (isWord(head.left(6), QLatin1String("ALTER")))
        kind = QStringLiteral("Alter");
    else if (isWord(head, QLatin1String("CREATE")))
        kind = QStringLiteral("Create");
    else if (isWord(head.left(5), QLatin1String("DROP")))
        kind = QStringLiteral("Drop");
    else
        kind = QStringLiteral("Unknown");
    StatementKind = kind;
    // A job loads a statement per line of a script; the window is asked only when a SELECT has to switch
    // the choice back to SQL.
    bool scriptMode = ScriptMode();
    if (kind == QLatin1String("Select") && scriptMode) {
        OnWindowThread([this] { SQLRadio->setChecked(true); });
        scriptMode = false;
    }
    if (kind != QLatin1String("Select") && kind != QLatin1String("Unknown") && scriptMode)
        StatementKind = QStringLiteral("Script");
    SQLRunnable = StatementKind != QLatin1String("Unknown");

    bool ranged = false;
    TDataSet* query = CurrentEngine->MainDataSet();
    query->SetSQLText(text);
    StatementText = query->SQLText();
    if (CurrentEngine->Name == QLatin1String("DBISAM") && scriptMode) {
        static_cast<TDBISAM*>(CurrentEngine)->MainQuery->SQLScript.SetText(StatementText);
    } else {
        ranged = query->Params.Count() >= 1 && query->Params.Items(0).Name == QLatin1String("P_START");
    }
    if (ranged && StatementKind == QLatin1String("Select"))
        FillRangeParams();
}

void TMainForm::FillRangeParams()
{
    PStart = 0;
    PStop = 0;
    const int n = TableRecordCount(QStringLiteral("Table1"));
    int start = 0, stop = 0;
    if (n > 0) {
        // 0 <= start < n - 100; with fewer than 101 records the window starts at 0.
        if (n > 100)
            start = std::uniform_int_distribution<int>(0, n - 101)(generator());
        stop = start + 100;
    }
    TParams& params = CurrentEngine->MainDataSet()->Params;
    const int count = params.Count();
    if (count >= 1) {
        params[0].SetAsInteger(start);
        PStart = params[0].AsInteger();
    }
    if (count >= 2) {
        params[1].SetAsInteger(stop);
        PStop = params[1].AsInteger();
    }
    if (!Busy) {
        if (count >= 1)
            InfoText1 = QStringLiteral("P_START = %1").arg(start);
        if (count >= 2)
            InfoText2 = QStringLiteral("P_STOP = %1").arg(stop);
        InfoWidth1 = 125;
        InfoWidth2 = 125;
    }
}
