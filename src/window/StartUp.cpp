// Start-up, the program's folders, closing and resizing of the main window.
#include "window/MainForm.h"
#include "window/WindowJobHost.h"

#include "db/DataSet.h"
#include "db/DataSource.h"
#include "engines/EngineBackEnd.h"
#include "results/RunRecorder.h"
#include "rtl/Exceptions.h"
#include "rtl/ProgramFolders.h"
#include "window/About.h"
#include "window/InpDlg.h"
#include "window/PrntMemo.h"
#include "window/pages/SqlCenterPage.h"
#include "window/pages/TestCenterPage.h"
#include "window/pages/TestLogPage.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QStatusTipEvent>

namespace {

QString withSeparator(const QString& folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; }

// Creates the last level of the folder when it is missing; a failure shows later, when the folder is used.
void ensureFolder(const QString& folder) { QDir().mkdir(folder); }

} // namespace

QString TMainForm::ExeFolderOverride;

TMainForm::TMainForm(TDialogs* dialogs, QWidget* parent) : QMainWindow(parent)
{
    if (!dialogs) {
        ownDialogs_ = std::make_unique<TQtDialogs>();
        dialogs = ownDialogs_.get();
    }
    dialogs_ = dialogs;
    jobHost_ = std::make_unique<TWindowJobHost>(*this);
    statements_ = std::make_unique<TStatements>(statement_, engineOps_, *jobHost_);
    runRecorder_ = std::make_unique<TRunRecorder>([this](const QString& message) { recordFailure_ = message; });
    GridSource = new TDataSource();
    printControl_ = std::make_unique<TPrintControl>();
    CreateActions();
    CreateLayout();
    CreateGrids();
    ConnectHandlers();
    CreateStopAndProgress();
    Guarded([this] { FormCreate(); });
    InputDlg = new TInputDlg(this);
}

TMainForm::~TMainForm()
{
    FormClose();
    // The application outlives the window: none of its signals or events may reach the window once it is
    // gone. QWidget's destructor still moves the focus away from the controls it deletes, after this one.
    if (qApp) {
        disconnect(qApp, nullptr, this, nullptr);
        qApp->removeEventFilter(this);
    }
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        disconnect(dispatcher, nullptr, this, nullptr);
    delete GridSource;
}

QString TMainForm::WorkOutAppFolder(const QString& currentDir, const QString& exeDir)
{
    const QString current = withSeparator(currentDir);
    const QString exe = withSeparator(exeDir);
    return current.toLower() != exe.toLower() ? exe : current;
}

void TMainForm::FormCreate()
{
    // 1. Idle and hint hooks: every idle moment recomputes the commands and the status bar.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, &TMainForm::AppIdle);
    // 2. The ReadMe panel and the result grid start hidden (the SQL Center hides them).
    // 3. Status panel 3 has a fixed width.
    StatusPanels[3]->setFixedWidth(155);
    // 4. Print stays enabled without a handler of its own (menu and tool bar items carry theirs).
    // 5. The program folder: the executable's, in the current directory's letter case. Installed, the
    // user's folders hang off the user's data folder instead, and the read-only ones off the install prefix.
    Folders = ProgramFolders(WorkOutAppFolder(
        QDir::currentPath(), ExeFolderOverride.isEmpty() ? QCoreApplication::applicationDirPath() : ExeFolderOverride));
    AppFolder = Folders.Data;
    // 6. The folders hanging off it, each created when missing.
    DataFolder = QStringLiteral("%1Data/").arg(AppFolder);
    ensureFolder(DataFolder);
    DocsFolder = QStringLiteral("%1Docs/").arg(Folders.Shared);
    ensureFolder(DocsFolder);
    sqlCenter_->SetDocsFolder(DocsFolder);
    testCenter_->SetDocsFolder(DocsFolder);
    LogFolder = QStringLiteral("%1Log/").arg(AppFolder);
    ensureFolder(LogFolder);
    SQLFolder = QStringLiteral("%1SQL/").arg(AppFolder);
    ensureFolder(SQLFolder);
    ScriptsFolder = QStringLiteral("%1SQL/AppScripts/").arg(Folders.Shared);
    ensureFolder(ScriptsFolder);
    // 7., 8.
    DatabasePath = DataFolder;
    EngineIndex = -1;
    QueryIndex = -1;
    SQLFileName = QStringLiteral("New.SQL");
    LogFileName = QStringLiteral("New.log");
    DocumentExt = QStringLiteral(".SQL");
    LastControl = sqlCenter_->WorkingControl(); // the editor
    // 9., 10. The engine list and the first engine switch.
    FillEngineList();
    DBEngineComboChange();
}

bool TMainForm::FormCloseQuery()
{
    if (Busy) {
        // The job goes only when the user says so; the exit waits until it has ended.
        if (dialogs_->MessageBox(this, TMsgType::Confirmation, QCoreApplication::applicationName(),
                                 QStringLiteral("A test is running. Stop it and exit?"), mbYes | mbNo, mbNo)
            != mbYes)
            return false;
        ac_TestsStopExecute();
        WaitForJob();
    }
    bool canClose = true;
    if (SQLModified && SQLFileName != QLatin1String("New.SQL")) {
        const int answer = AskSaveChanges(SQLFileName);
        if (answer == mbCancel)
            canClose = false;
        else if (answer == mbYes)
            Guarded([this] { SaveDocument(sqlCenter_->Lines(), SQLFileName); });
    }
    if (LogModified && LogFileName != QLatin1String("New.log")) {
        const int answer = AskSaveChanges(LogFileName);
        if (answer == mbCancel)
            canClose = false;
        else if (answer == mbYes)
            Guarded([this] { SaveDocument(testLog_->Lines(), LogFileName); });
    }
    return canClose;
}

void TMainForm::FormClose()
{
    ac_TestsStopExecute();
    WaitForJob();
    if (TDataSet* main = MainDataSet())
        main->Close();
    if (TDataSet* lookup = LookupDataSet())
        lookup->Close();
    DestroyEngine();
}

void TMainForm::SetCurrentEngine(std::unique_ptr<TEngineBackEnd> engine)
{
    engineOps_.CurrentEngine = nullptr;
    currentEngine_.reset();
    currentEngine_ = std::move(engine);
    engineOps_.CurrentEngine = currentEngine_.get();
}

void TMainForm::DestroyEngine() { SetCurrentEngine(nullptr); }

void TMainForm::FormResize()
{
    FitMainToolBar();
    sqlCenter_->FitShownResult(centralWidget()->height() / 4);
    RefreshStatusBar();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (Connecting) {
        // Closing while a connect waits gives the connect up; the window stays.
        CancelConnect();
        event->ignore();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

bool TMainForm::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        AppHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TMainForm::Guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const EAbort&) {
        // a Cancel abandons the command silently
    } catch (const Exception& e) {
        ShowError(e.Message);
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
}

void TMainForm::ShowError(const QString& message)
{
    dialogs_->MessageBox(this, TMsgType::Error, QCoreApplication::applicationName(), message, mbOK, mbOK);
}

void TMainForm::ac_HelpAboutExecute()
{
    if (!AboutBox)
        AboutBox = new TAboutBox(this);
    // The server's version is read while no job uses the back-end; during a job the box shows the last one.
    if (!Busy)
        AboutBox->SetServerVersion(CurrentEngine() ? CurrentEngine()->ServerVersion() : QString());
    AboutBox->exec();
}
