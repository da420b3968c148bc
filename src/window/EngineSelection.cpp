// Engine and database selection: the engine list, the engine switch, the database switch and the caption.
#include "window/MainForm.h"

#include "db/DataSet.h"
#include "db/DataSource.h"
#include "engines/BackEnds.h"
#include "engines/EngineBackEnd.h"
#include "engines/EngineDescriptor.h"
#include "jobs/QueryFiles.h"
#include "rtl/Exceptions.h"
#include "window/pages/SqlCenterPage.h"
#include "window/pages/TestCenterPage.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>

namespace {

QString titled(const QString& engineTitle)
{
    return QStringLiteral("%1  (%2)").arg(QCoreApplication::applicationName(), engineTitle);
}

} // namespace

void TMainForm::FillEngineList()
{
    DBEngineCombo->clear();
    for (const TEngineDescriptor* engine : EngineDescriptors())
        DBEngineCombo->addItem(QStringLiteral(" %1").arg(QLatin1String(engine->Slot)));
    DBEngineCombo->setCurrentIndex(0);
}

void TMainForm::DBEngineComboChange()
{
    const int selected = DBEngineCombo->currentIndex();
    if (selected == EngineIndex)
        return;
    if (Busy) {
        // The switch is refused: the list shows the engine in use again.
        DBEngineCombo->setCurrentIndex(EngineIndex);
        return;
    }
    SwitchEngine(selected);
}

void TMainForm::SwitchEngine(int selected)
{
    AskSaveTypedSQL();
    NewSQL();
    const TSQLDocument sqlBefore = ResetSQLDocument;
    NewLog();
    EngineIndex = selected;
    setWindowTitle(QCoreApplication::applicationName());
    ShowPage(*sqlCenter_);
    sqlCenter_->ResetHelpControl();
    testCenter_->ClearTestInfo();
    statement_.QueryStateText.clear();
    TestsAgreedFor.clear();
    try {
        SelectEngine(DBEngineCombo->itemText(selected));
    } catch (...) {
        // A connect that was cancelled or failed: the typed text is still there to run once connected.
        RestoreSQLDocument(sqlBefore);
        throw;
    }
    SQLFolder = QStringLiteral("%1SQL/").arg(AppFolder);
    LogFolder = QStringLiteral("%1Log/").arg(AppFolder);
    setWindowTitle(titled(EngineTitle));
    if (CurrentPage() == sqlCenter_)
        sqlCenter_->FocusEditor();
}

void TMainForm::SelectEngine(const QString& entryText)
{
    if (CurrentEngine())
        DestroyEngine();
    std::unique_ptr<TEngineBackEnd> made = CreateBackEnd(entryText);
    if (!made)
        throw Exception(QStringLiteral("Unknown engine \"%1\"").arg(entryText.trimmed()));
    SetCurrentEngine(std::move(made));
    TEngineBackEnd* engine = CurrentEngine();
    TDataSet* main = engine->MainDataSet();
    main->AfterOpen = [this](TDataSet* ds) { MainQueryAfterOpen(ds); };
    main->AfterClose = [this](TDataSet* ds) { MainQueryAfterClose(ds); };
    engine->SetScriptErrorQuestion([this](const Exception& e) { return MainQueryScriptError(e); });
    EngineFolderName = engine->EngineName;
    DatabasePath = QStringLiteral("%1%2").arg(DataFolder, EngineFolderName);
    SelectDatabase(DatabasePath);
    GridSource->SetDataSet(main);
    statement_.SQLPrepared = false;
    ac_DataRequestLive->setChecked(true);
    sqlCenter_->EnableScripts(engine->RunsScripts());
    statement_.QueryStateText = QStringLiteral("%1 Unprepared").arg(main->Name);
}

TDataSet* TMainForm::MainDataSet() const { return currentEngine_ ? currentEngine_->MainDataSet() : nullptr; }
TDataSet* TMainForm::LookupDataSet() const { return currentEngine_ ? currentEngine_->LookupDataSet() : nullptr; }

void TMainForm::SelectDatabase(const QString& folder)
{
    QString path = folder;
    if (!QDir(path).exists() && !QDir().mkdir(path))
        path = QDir::currentPath();
    const QString previous = DatabasePath;
    int index = -1;
    for (int i = 0; i < DatabaseCombo->count(); ++i)
        if (DatabaseCombo->itemText(i).compare(path, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    const bool added = index < 0;
    if (added) {
        DatabaseCombo->addItem(path);
        index = DatabaseCombo->count() - 1;
    }
    DatabaseCombo->setCurrentIndex(index);
    DatabasePath = path;
    ShowDataFolder();
    QDir::setCurrent(path);
    try {
        ConnectDatabase();
    } catch (...) {
        // A folder the engine cannot open does not stay the database in use: the one in use before the
        // attempt comes back, and a folder first tried now stays out of the list. An engine switch has no
        // folder of its own to go back to (it starts at its default one).
        if (previous.isEmpty() || previous.compare(path, Qt::CaseInsensitive) == 0)
            throw;
        if (added)
            DatabaseCombo->removeItem(index);
        for (int i = 0; i < DatabaseCombo->count(); ++i)
            if (DatabaseCombo->itemText(i).compare(previous, Qt::CaseInsensitive) == 0) {
                const QSignalBlocker block(DatabaseCombo);
                DatabaseCombo->setCurrentIndex(i);
                break;
            }
        DatabasePath = previous;
        ShowDataFolder();
        QDir::setCurrent(previous);
        try {
            ConnectDatabase();
        } catch (...) {
            // The folder in use before could not be opened again either: the first error is the one told.
        }
        throw;
    }
}

// The Database field names the folder in use; its hint says where the data folder is and why (beside the
// program, or the user's data folder of an installed program), as the field may be too narrow for the path.
void TMainForm::ShowDataFolder()
{
    const QString hint = QStringLiteral("Database: %1\nData folder: %2")
                             .arg(QDir::toNativeSeparators(DatabasePath), DataFolderText(Folders));
    DatabaseCombo->setToolTip(hint);
    DatabaseCombo->setStatusTip(QStringLiteral("Data folder: %1").arg(QDir::toNativeSeparators(Folders.Data)));
}

void TMainForm::ConnectDatabase()
{
    TEngineBackEnd* engine = CurrentEngine();
    const QString folder = DatabasePath;
    ConnectOffWindowThread(engine->ConnectTarget(folder), [engine, folder] { engine->Connect(folder); });
    // The title may name the connection (Advantage: local or remote server), so it follows every connect.
    EngineTitle = engine->Title();
    setWindowTitle(titled(EngineTitle));
}

void TMainForm::DatabaseComboChange()
{
    if (DatabaseCombo->currentText() == DatabasePath)
        return;
    AskSaveTypedSQL();
    NewSQL();
    SwitchDatabaseKeepingSQL(DatabaseCombo->currentText());
    FocusAfterDatabaseSwitch();
}

void TMainForm::ac_DataDatabaseExecute()
{
    if (RefuseWhileBusy())
        return;
    const QString folder = BrowseDatabaseFolder(DatabasePath);
    if (folder == DatabasePath)
        return;
    AskSaveTypedSQL();
    NewSQL();
    SwitchDatabaseKeepingSQL(folder);
    FocusAfterDatabaseSwitch();
}

void TMainForm::FocusAfterDatabaseSwitch()
{
    if (CurrentPage() == sqlCenter_)
        sqlCenter_->FocusEditor();
    else
        GiveFocusBack();
}

void TMainForm::SwitchDatabaseKeepingSQL(const QString& folder)
{
    const TSQLDocument sqlBefore = ResetSQLDocument;
    TestsAgreedFor.clear();
    try {
        SelectDatabase(folder);
    } catch (...) {
        // The database in use stays (a cancelled or failed connect goes back to it), and so does the SQL.
        RestoreSQLDocument(sqlBefore);
        throw;
    }
}

QString TMainForm::BrowseDatabaseFolder(const QString& startFolder)
{
    QString chosen = dialogs_->BrowseFolder(this, startFolder);
    if (chosen.endsWith(u'/') && chosen.size() > 1)
        chosen.chop(1);
    if (chosen.isEmpty() || !QDir(chosen).exists()) {
        QDir::setCurrent(startFolder);
        return startFolder;
    }
    QDir::setCurrent(chosen);
    return chosen;
}

QString TMainForm::QueryScriptFolder(int n) const
{
    return ::QueryScriptFolder(CurrentEngine(), ScriptsFolder, EngineFolderName, n);
}

// ---- engine operations ----

int TMainForm::TableRecordCount(const QString& tableName) { return engineOps_.TableRecordCount(tableName); }
bool TMainForm::TableExists(const QString& tableName) { return engineOps_.TableExists(tableName); }
void TMainForm::StartBenchTransaction() { engineOps_.StartBenchTransaction(); }
void TMainForm::CommitBenchTransaction() { engineOps_.CommitBenchTransaction(); }
void TMainForm::RollbackBenchTransaction() { engineOps_.RollbackBenchTransaction(); }
void TMainForm::ApplyRequestLive() { engineOps_.ApplyRequestLive(ac_DataRequestLive->isChecked()); }
