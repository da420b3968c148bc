#include "engines/DbPdox.h"

#include "db/DataSource.h"
#include "db/firebird/BDEComponents.h"

TBDE::TBDE(TComponent* owner) : TEngineBackEnd(nullptr)
{
    (void)owner; // the window destroys the back-end itself
    Name = QStringLiteral("BDE");
    CreateComponents();
    Database->SetSessionName(Session->SessionName());
    MainQuery->DatabaseName = Database->DatabaseName;
    LookupQuery->DatabaseName = Database->DatabaseName;
    EngineName = QStringLiteral("Paradox");
    EngineVersion.clear();
}

TBDE::~TBDE()
{
    delete MainQuery;
    delete LookupQuery;
    delete Database;
    delete Session;
    delete DataSource;
}

void TBDE::CreateComponents()
{
    Session = new TSession(this);
    Session->AutoSessionName = false;
    Session->Name = QStringLiteral("BDESession");
    Session->SetSessionName(UniqueSessionName());
    Session->SQLHourGlass = false;

    Database = new TDatabase(this);
    Database->DatabaseName = QStringLiteral("Paradox");
    Database->DriverName = QStringLiteral("STANDARD");
    Database->KeepConnection = true;
    Database->LoginPrompt = false;
    Database->Name = QStringLiteral("BDEDatabase");

    MainQuery = new TQuery(this);
    MainQuery->Name = QStringLiteral("Query");
    MainQuery->RequestLive = true;
    MainQuery->SessionName = Session->SessionName();

    LookupQuery = new TQuery(this);
    LookupQuery->Name = QStringLiteral("BDELookupQuery");
    LookupQuery->RequestLive = true;
    LookupQuery->SessionName = Session->SessionName();

    DataSource = new TDataSource();
}

TDataSet* TBDE::MainDataSet() const { return MainQuery; }
TDataSet* TBDE::LookupDataSet() const { return LookupQuery; }
TCustomDatabase* TBDE::DatabaseComponent() const { return Database; }

QString TBDE::UniqueSessionName() { return MakeUniqueSessionName(QStringLiteral("BDESession")); }

void TBDE::Connect(const QString& folder)
{
    Database->Close();
    Database->Params.Clear();
    Database->Params.SetText(QStringLiteral("Path=%1").arg(folder));
    Database->Open();
}

QString TBDE::Title() const { return QStringLiteral("BDE/Paradox"); }

// The records of a batch are written with dirty reads, as the engine's own bench transaction does.
void TBDE::StartBenchTransaction()
{
    Database->TransIsolation = tiDirtyRead;
    Database->StartTransaction();
}

void TBDE::CommitBenchTransaction()
{
    Database->Commit();
    Database->TransIsolation = tiReadCommitted;
}

void TBDE::RollbackBenchTransaction()
{
    Database->Rollback();
    Database->TransIsolation = tiReadCommitted;
}
