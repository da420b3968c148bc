#include "jobs/Statements.h"

#include "db/DataSet.h"
#include "engines/EngineBackEnd.h"
#include "engines/EngineOperations.h"
#include "jobs/StatementHost.h"
#include "jobs/StatementState.h"
#include "rtl/Format.h"
#include "rtl/Timer.h"

#include <QDateTime>
#include <algorithm>
#include <random>
#include <vector>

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

// True when the head of a statement (its first characters, beginning with no blank) is the word in any
// letter case (only the letters a to z count as lower case), followed by its end or by a blank or
// control character.
bool headIsWord(QStringView head, QLatin1String word)
{
    const qsizetype n = word.size();
    if (head.size() < n || (head.size() > n && !isBlankOrControl(head[n])))
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = head[i].unicode();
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

// The status texts of the last statement run. A test runs its statement once per record, mostly with the
// same count and one of a few times (its prepare time and a millisecond or two more), so the count's text is
// made again only when the count changed and the text of each time under ten seconds is kept once made:
// whatever the prepare took, the records after the first make no text.
QString executionTimeText(uint32_t ms)
{
    constexpr uint32_t kKept = 10000; // the times FormatElapsed gives in milliseconds
    if (ms >= kKept)                  // seconds and minutes follow the locale
        return QStringLiteral("Execution time: %1").arg(FormatElapsed(ms));
    thread_local std::vector<QString> kept;
    if (ms >= kept.size())
        kept.resize(size_t(ms) + 1);
    QString& text = kept[ms];
    if (text.isNull())
        text = QStringLiteral("Execution time: %1").arg(FormatElapsed(ms));
    return text;
}

const QString& recordsText(int count)
{
    thread_local int shownCount = -1;
    thread_local QString text;
    if (count != shownCount || text.isNull()) {
        shownCount = count;
        text = QStringLiteral("Records: %1").arg(count);
    }
    return text;
}

} // namespace

QString FormatElapsed(uint32_t ms)
{
    if (ms < 10000)
        return QStringLiteral("%1 ms").arg(ms);
    if (ms < 10000000)
        return QStringLiteral("%1 sec").arg(FormatFloat(QStringLiteral("0"), ms / 1000.0));
    return QStringLiteral("%1 min").arg(FormatFloat(QStringLiteral("0"), ms / 60000.0));
}

void TStatements::Load(const QString& text) { load(text, false); }

void TStatements::LoadJoined(const QString& text) { load(text, true); }

void TStatements::load(const QString& text, bool joined)
{
    TStatementState& s = State;
    if (s.SQLPrepared)
        Unprepare();
    const QStringView head = trimmedControls(text).left(7);
    s.StatementText.clear();
    QString kind;
    // The head begins with no blank: a word of it ends at its end or at a blank or control character.
    const bool select = headIsWord(head, QLatin1String("SELECT"));
    bool unknown = false;
    if (select)
        kind = QStringLiteral("Select");
    else if (headIsWord(head, QLatin1String("INSERT")))
        kind = QStringLiteral("Insert");
    else if (headIsWord(head, QLatin1String("UPDATE")))
        kind = QStringLiteral("Update");
    else if (headIsWord(head, QLatin1String("DELETE")))
        kind = QStringLiteral("Delete");
    else if (headIsWord(head, QLatin1String("ALTER")))
        kind = QStringLiteral("Alter");
    else if (headIsWord(head, QLatin1String("CREATE")))
        kind = QStringLiteral("Create");
    else if (headIsWord(head, QLatin1String("DROP")))
        kind = QStringLiteral("Drop");
    else {
        kind = QStringLiteral("Unknown");
        unknown = true;
    }
    s.StatementKind = kind;
    // A job loads a statement per line of a script; the host is asked only when a SELECT has to switch the
    // choice back to SQL.
    bool scriptMode = Host.ScriptMode();
    if (select && scriptMode) {
        Host.LeaveScriptMode();
        scriptMode = false;
    }
    if (!select && !unknown && scriptMode)
        s.StatementKind = QStringLiteral("Script");
    s.SQLRunnable = !unknown;

    bool ranged = false;
    TEngineBackEnd* engine = Engine.CurrentEngine;
    TDataSet* query = engine->MainDataSet();
    if (joined)
        query->SetJoinedSQLText(text);
    else
        query->SetSQLText(text);
    s.StatementText = query->SQLText();
    if (scriptMode && engine->RunsScripts())
        engine->SetScriptText(s.StatementText);
    else
        ranged = query->Params.Count() >= 1 && query->Params.Items(0).Name == QLatin1String("P_START");
    if (ranged && select)
        FillRangeParams();
}

void TStatements::FillRangeParams()
{
    TStatementState& s = State;
    s.PStart = 0;
    s.PStop = 0;
    const int n = Engine.TableRecordCount(QStringLiteral("Table1"));
    int start = 0, stop = 0;
    if (n > 0) {
        // 0 <= start < n - 100; with fewer than 101 records the window starts at 0.
        if (n > 100)
            start = std::uniform_int_distribution<int>(0, n - 101)(generator());
        stop = start + 100;
    }
    TParams& params = Engine.CurrentEngine->MainDataSet()->Params;
    const int count = params.Count();
    if (count >= 1) {
        params[0].SetAsInteger(start);
        s.PStart = params[0].AsInteger();
    }
    if (count >= 2) {
        params[1].SetAsInteger(stop);
        s.PStop = params[1].AsInteger();
    }
    if (!Host.JobRunning()) {
        if (count >= 1)
            s.InfoText1 = QStringLiteral("P_START = %1").arg(start);
        if (count >= 2)
            s.InfoText2 = QStringLiteral("P_STOP = %1").arg(stop);
        s.InfoWidth1 = 125;
        s.InfoWidth2 = 125;
    }
}

void TStatements::Prepare()
{
    TStatementState& s = State;
    TDataSet* main = Engine.CurrentEngine->MainDataSet();
    s.PrepareTime = 0;
    s.ExecTime = 0;
    s.PrepareMicros = s.ExecMicros = std::chrono::microseconds(0);
    s.RecordCount = 0;
    if (main->Active())
        main->Close();
    const uint32_t t0 = TickCount();
    const std::chrono::microseconds u0 = MicroCount();
    try {
        main->Prepare();
        s.PrepareMicros = MicroCount() - u0;
        s.PrepareTime = int(TickCount() - t0);
        s.SQLPrepared = true;
        s.QueryStateText = QStringLiteral("%1 Prepared").arg(main->Name);
        Host.StatementPrepared(s.QueryStateText);
    } catch (...) {
        Host.ClearStatus();
        throw;
    }
}

void TStatements::Unprepare()
{
    TStatementState& s = State;
    TDataSet* main = Engine.CurrentEngine->MainDataSet();
    main->Close();
    main->UnPrepare();
    s.SQLPrepared = false;
    s.PrepareTime = 0;
    s.PrepareMicros = std::chrono::microseconds(0);
    s.QueryStateText = QStringLiteral("%1 Unprepared").arg(main->Name);
    Host.StatementUnprepared();
}

void TStatements::Open()
{
    TStatementState& s = State;
    TDataSet* main = Engine.CurrentEngine->MainDataSet();
    if (main->Active())
        main->Close();
    const uint32_t t0 = TickCount();
    const std::chrono::microseconds u0 = MicroCount();
    try {
        main->Open();
        s.RecordCount = main->RecordCount();
        s.ExecMicros = MicroCount() - u0;
        s.ExecTime = int(TickCount() - t0);
        s.InfoText1 = executionTimeText(uint32_t(s.PrepareTime + s.ExecTime));
        s.InfoText2 = recordsText(s.RecordCount);
        s.InfoWidth1 = 150;
        s.InfoWidth2 = 125;
    } catch (...) {
        Host.ClearStatus();
        throw;
    }
}

void TStatements::Execute(bool countRecords)
{
    TStatementState& s = State;
    TEngineBackEnd* engine = Engine.CurrentEngine;
    const bool script = s.StatementKind == QLatin1String("Script") && engine->RunsScripts();
    const uint32_t t0 = TickCount();
    const std::chrono::microseconds u0 = MicroCount();
    try {
        uint32_t asked = 0;
        if (script) {
            s.RecordCount = engine->ExecScript();
            // The time the error question was open is the user's, not the engine's.
            asked = engine->ScriptQuestionTime();
        } else {
            TDataSet* main = engine->MainDataSet();
            main->ExecSQL(countRecords);
            s.RecordCount = countRecords ? main->RowsAffected() : 0;
        }
        // The question's time is known to the millisecond only: so is the precise time of a script that asked.
        s.ExecMicros = std::max(MicroCount() - u0 - std::chrono::milliseconds(asked), std::chrono::microseconds(0));
        s.ExecTime = int(TickCount() - t0 - asked);
        s.InfoText1 = executionTimeText(uint32_t(s.PrepareTime + s.ExecTime));
        s.InfoWidth1 = 150;
        const bool noCount = (!countRecords && !script) || s.StatementKind == QLatin1String("Alter")
                             || s.StatementKind == QLatin1String("Create") || s.StatementKind == QLatin1String("Drop")
                             || (s.StatementKind == QLatin1String("Script") && s.RecordCount == 0);
        if (noCount) {
            s.InfoText2.clear();
            s.InfoWidth2 = 0;
        } else {
            s.InfoText2 = recordsText(s.RecordCount);
            s.InfoWidth2 = 125;
        }
    } catch (...) {
        Host.ClearStatus();
        throw;
    }
}
