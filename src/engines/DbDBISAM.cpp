/*
 * Runs the back-end on SQLite: it connects a folder, reports the settings that affect timings, and
 * hands transactions and scripts to its database and main query. Calls that need SQLite itself
 * open the database first and then cast its connection to SqliteConnection. ExecScript and the
 * script error handler share scriptQuestionMs_: the run zeroes it and the handler adds to it.
 */
#include "engines/DbDBISAM.h"

#include "db/sqlite/SqliteDriver.h"
#include "engines/EngineDescriptor.h"
#include "rtl/Timer.h"

TDBISAM::TDBISAM(TComponent* owner)
    : TSessionBackEnd(QLatin1String(DBISAMEngine.Key),
                      {QStringLiteral("DBISAMSession"), QStringLiteral("DBISAMDatabase"), QStringLiteral("DBISAM"),
                       QStringLiteral("DBISAMQuery"), QStringLiteral("DBISAMLookupQuery")},
                      UniqueSessionName())
{
    (void)owner; // the window destroys the back-end itself
    Session->LanguageID = 0;
    Session->SortID = 0;
    EngineName = QLatin1String(DBISAMEngine.Folder);
    EngineVersion = QStringLiteral("V%1").arg(Database->EngineVersion());
}

QString TDBISAM::UniqueSessionName() { return MakeUniqueSessionName(QStringLiteral("DBISAMSession")); }

TEngineSettings TDBISAM::EngineSettings()
{
    Database->Open();
    TEngineSettings s;
    s.slot = Name;
    s.engine = QStringLiteral("SQLite");
    // Asked of the connection itself: a job reads them as it starts.
    auto& conn = static_cast<db::SqliteConnection&>(Database->Connection());
    s.version = db::SqliteConnection::libraryVersion();
    s.connection = EmbeddedConnection();
    s.folder = Database->Directory;
    s.database = QStringLiteral("%1/%2").arg(Database->Directory, db::SqliteConnection::fileName());
    s.settings.emplace_back(QStringLiteral("journal_mode"), conn.pragmaValue("journal_mode"));
    // The level as the engine numbers it, with its name.
    static const char* const levels[] = {"OFF", "NORMAL", "FULL", "EXTRA"};
    const QString level = conn.pragmaValue("synchronous");
    const int n = level.toInt();
    // A level of 2 is told as "2 (FULL)"; a number outside 0 to 3 has no entry in the table and
    // stays as the engine gave it.
    s.settings.emplace_back(QStringLiteral("synchronous"),
                            n >= 0 && n <= 3 ? QStringLiteral("%1 (%2)").arg(level, QLatin1String(levels[n])) : level);
    s.settings.emplace_back(QStringLiteral("busy_timeout"), conn.pragmaValue("busy_timeout"));
    s.settings.emplace_back(QStringLiteral("page_size"), conn.pragmaValue("page_size"));
    // A negative cache size is a size in KiB, a positive one a number of pages.
    s.settings.emplace_back(QStringLiteral("cache_size"), conn.pragmaValue("cache_size"));
    return s;
}

void TDBISAM::ConnectFolder(const QString& folder)
{
    Database->Close();
    // The directory changes between close and open, so the open that follows is the one that
    // reaches the new folder.
    Database->Directory = folder;
    Database->Open();
}

void TDBISAM::SetBusyTimeout(int ms)
{
    Database->Open();
    static_cast<db::SqliteConnection&>(Database->Connection()).setBusyTimeout(ms);
}

QString TDBISAM::Title() const { return QStringLiteral("DBISAM %1").arg(EngineVersion); }

void TDBISAM::StartBenchTransaction() { Database->StartTransaction(); }
void TDBISAM::CommitBenchTransaction() { Database->Commit(); }
void TDBISAM::RollbackBenchTransaction() { Database->Rollback(); }

void TDBISAM::SetScriptText(const QString& text) { MainQuery->SQLScript.SetText(text); }

int TDBISAM::ExecScript()
{
    // Zeroed before the run, so ScriptQuestionTime covers this script alone and not the ones
    // before it.
    scriptQuestionMs_ = 0;
    return MainQuery->ExecScript();
}

bool TDBISAM::HoldsSeveralStatements(const QString& text) const
{
    return db::SqliteConnection::splitScript(text).size() > 1;
}

void TDBISAM::SetScriptErrorQuestion(std::function<bool(const Exception&)> askAbort)
{
    // An empty function takes the handler away: wrapped in the lambda below, it would throw when
    // called at the first failing statement.
    if (!askAbort) {
        MainQuery->OnScriptError = nullptr;
        return;
    }
    MainQuery->OnScriptError = [this, ask = std::move(askAbort)](TDBISAMQuery*, const Exception& e, bool& abortScript) {
        const uint32_t asked = TickCount();
        abortScript = ask(e);
        // Unsigned subtraction stays right when the tick counter wraps: asked at 4294967290 and
        // answered at 10 gives 16 ms. A script may ask several times, so the times are summed.
        scriptQuestionMs_ += TickCount() - asked;
    };
}
