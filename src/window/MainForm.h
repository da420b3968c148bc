#pragma once
// The main window: its four pages (src/window/pages), the main tool bar, notebook and status bar that frame them,
// its commands, the state every command reads and writes, and the operations the other parts of the
// program call. The window owns its controls and its pages theirs: the rest of the program and the tests
// find a control by its object name. The bodies live in the files of their concern: start-up and lifecycle
// (window/StartUp.cpp), engine and database selection (window/EngineSelection.cpp), command state and status
// bar (window/CommandState.cpp), the window's frame (window/MainFormLayout.cpp), documents (window/Documents.cpp),
// and so on.
#include "engines/EngineOperations.h"
#include "jobs/Job.h"
#include "jobs/QueryJob.h"
#include "jobs/StatementState.h"
#include "jobs/Statements.h"
#include "rtl/ProgramFolders.h"
#include "window/Dialogs.h"

#include <QElapsedTimer>
#include <QFont>
#include <QMainWindow>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QWidget;
class Exception;
class TAboutBox;
class TBrowseDataPage;
class TCompareResults;
class TDataSet;
class TDataSource;
class TEngineBackEnd;
class TClientsDlg;
class TInputDlg;
class TPage;
class TPrintControl;
class TQueryThread;
class TRunRecorder;
class TSqlCenterPage;
class TTestCenterPage;
class TTestLogPage;
class TToolBarGuard;
class TWindowJobHost;
struct TTest;

class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainForm(TDialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- state ----
    // The statement state (times, count, status texts of the last statement) is the window's own: the SQL
    // Center and every job started from the window share it.
    TStatementState& Statement() { return statement_; }
    TQueryThread* QueryThread = nullptr;
    bool Busy = false;
    // The back-end of the chosen engine (nullptr before the first switch and once closed), and its main and
    // lookup queries; the window owns it.
    TEngineBackEnd* CurrentEngine() const { return currentEngine_.get(); }
    TDataSet* MainDataSet() const;
    TDataSet* LookupDataSet() const;
    QWidget* LastControl = nullptr; // the working control that had the focus last; the place it is sent back to
    bool JobFailed = false;
    bool SQLModified = false;
    bool LogModified = false;
    bool DatasetEditable = false;
    int EngineIndex = -1;
    int QueryIndex = -1;
    QString HintText;
    TProgramFolders Folders; // where the user's folders and the read-only ones are (AppFolder is Folders.Data)
    QString AppFolder;
    QString DataFolder;
    QString EngineFolderName;
    QString DatabasePath;
    QString DocsFolder;
    QString LogFolder;
    QString SQLFolder;
    QString ScriptsFolder;
    QString SavedDatabasePath;
    QString EngineTitle;
    QString SQLFileName;
    QString LogFileName;
    QString DocumentExt;
    QString TestName;
    QString SavedTimeFormat;
    QString CurrentAppHint; // the hint of what the mouse is over, also while a job runs
    QString RunningJobName; // the running job's name, as the refusals of other commands give it
    // The database the user agreed to run tests away from (the tests work in the engine's own folder);
    // every engine or database switch forgets it, so that the next test asks again.
    QString TestsAgreedFor;

    // ---- the four pages ----
    TSqlCenterPage& SqlCenter() const { return *sqlCenter_; }
    TBrowseDataPage& BrowseData() const { return *browseData_; }
    TTestCenterPage& TestCenter() const { return *testCenter_; }
    TTestLogPage& TestLog() const { return *testLog_; }
    std::array<TPage*, 4> Pages() const;
    TPage* CurrentPage() const;
    void ShowPage(TPage& page);

    // The command of each test of the test table (its object name is the one the table gives).
    QAction* TestAction(const TTest& test) const;
    TDataSource* GridSource = nullptr; // the data source of both grids and the navigator
    TDialogs& Dialogs() { return *dialogs_; }

    // ---- start-up and lifecycle ----
    void FormCreate();
    bool FormCloseQuery();
    void FormClose();
    void FormResize();
    // The Database list takes what the main tool bar leaves, up to its own width, so that every item of the
    // bar shows at the smallest window size.
    void FitMainToolBar();
    void WaitForJob(); // serves the running job's hand-offs until its completion has run
    // The folder taken as the executable's (tests give each window a program folder of its own).
    static QString ExeFolderOverride;
    static QString WorkOutAppFolder(const QString& currentDir, const QString& exeDir);

    // ---- engine operations of the current back-end ----
    int TableRecordCount(const QString& tableName);
    bool TableExists(const QString& tableName);
    void StartBenchTransaction();
    void CommitBenchTransaction();
    void RollbackBenchTransaction();
    void ApplyRequestLive();

    // ---- engine and database selection ----
    void FillEngineList();
    void DBEngineComboChange();
    void SelectEngine(const QString& entryText);
    void DatabaseComboChange();
    void ac_DataDatabaseExecute();
    QString BrowseDatabaseFolder(const QString& startFolder);
    void SelectDatabase(const QString& folder);
    // The user's database switch after NewSQL: SelectDatabase, and the SQL document back when the switch
    // does not happen.
    void SwitchDatabaseKeepingSQL(const QString& folder);
    void ShowDataFolder(); // the Database field's hint: the folder in use and the data folder
    void ConnectDatabase();
    QString QueryScriptFolder(int n) const;
    void SetPasteAttached(bool attached);

    // ---- connecting without holding up the window ----
    // Runs connect on a thread of its own while the window's events are served: the status bar says
    // "Connecting to <target>..." and offers Cancel, the rest of the window waits. Errors of the connect
    // come back here; a cancelled connect ends with a silent abort.
    void ConnectOffWindowThread(const QString& target, const std::function<void()>& connect);
    void CancelConnect(); // the status bar's Cancel
    bool Connecting = false;

    // ---- command state and status bar ----
    void AppIdle();
    void AppHint(const QString& hint);
    void RefreshCommands();
    void RefreshStatusBar();
    void ClearStatus();

    // ---- documents ----
    void SetDocumentKeys(); // the platform's New, Open, Save and Exit keys, New going to the page's document
    void ac_FileNewSQLExecute();
    void ac_FileNewLogExecute();
    void ac_FileOpenExecute();
    void ac_FileSaveExecute();
    void ac_FileSaveAsExecute();
    int AskSaveChanges(const QString& fileName);
    void NewSQL();
    void NewLog();
    void SaveDocument(const QStringList& lines, const QString& fileName);
    QString SaveDocumentAs(const QStringList& lines, const QString& fileName);
    void OpenDocument();
    // Before an engine or database switch resets the SQL document: text typed into the scratch document is
    // not dropped without asking (as NewSQL asks for a named one). Yes saves it with Save As, No drops it,
    // Cancel (or a cancelled Save As) keeps everything and abandons the switch.
    void AskSaveTypedSQL();
    // The SQL document as the last NewSQL found it after its question; a switch whose connect does not
    // happen (cancelled or failed) puts it back with RestoreSQLDocument.
    struct TSQLDocument {
        QString Text;
        QString FileName;
        bool Modified = false;
    };
    TSQLDocument ResetSQLDocument;
    void RestoreSQLDocument(const TSQLDocument& document);

    // ---- the worker thread: locking, hand-offs and completion ----
    // Runs fn on the window's thread; from the worker, waits for it (errors come back to the caller).
    void OnWindowThread(const std::function<void()>& fn);
    // Runs fn on the window's thread without waiting for it: for texts the worker only shows. Hand-offs
    // run in the order they were made, waited-for or not, and all before the job's completion.
    void PostToWindowThread(std::function<void()> fn);
    void StartJob(TQueryJob job);
    TWindowJobHost& JobHost() { return *jobHost_; } // the window as the host of its jobs
    // Collects each job's timed spans and writes its run record into the Log folder.
    TRunRecorder& RunRecorder() { return *runRecorder_; }
    // Shows, once the job has completed, why its record could not be written (the recorder reports a
    // folder once, on the worker).
    void ShowRecordFailure();
    TStatements& Statements() { return *statements_; }
    void LockForRun();
    void UnlockAfterRun();
    void QueryThreadTerminate(TQueryThread* thread);
    void ShowStatusText(const QString& text); // status panel 0, as it is
    // What a job's statement shows: prepared (Run SQL runs it again; panel 3 gives its state), unprepared,
    // and a result opened (the SQL Center's grid is where the user works; Close Dataset can close it).
    void ShowStatementPrepared(const QString& queryStateText);
    void ShowStatementUnprepared();
    void ShowResultOpened();
    // Stop: asks the running job to end (its engine call is interrupted); nothing when none runs.
    void ac_TestsStopExecute();
    // While a job runs: tells which job is executing and returns true; otherwise false.
    bool RefuseWhileBusy();
    // The progress of the running job in the status bar (window/JobProgress.cpp): total 0 shows a busy bar.
    void ShowJobProgress(int total);
    void SetJobProgress(int done);
    void HideJobProgress();
    void ShowThreadException(const Exception& e);

    // ---- statement classification and the statement operations ----
    void LoadStatement(const QString& text);
    void FillRangeParams();
    void PrepareStatement();
    void UnprepareStatement();
    void OpenStatement();
    void ExecuteStatement();
    static QString FormatElapsed(uint32_t ms);
    bool ScriptMode() const;
    void ac_DataRunSQLExecute();
    void ac_DataRequestLiveExecute();
    void ac_DataOpenDatasetExecute();
    void ac_DataCloseDatasetExecute();
    void EditableCBClick();

    // ---- SQL Center aids and the ReadMe viewer ----
    void ResetSQLCenter();
    void SQLMemoChange();
    static QString StripFirstComment(const QString& text, bool& complete);
    void QueryComboChange();
    void tbtn_ClearSQLMemoClick();
    void SQLRadioClick();
    void ScriptRadioClick();
    void ac_HelpReadMeExecute();
    void SelectPageHelpNode();

    // ---- the test commands ----
    // The command of a test of the test table: checks what the test needs, asking where the test asks, and
    // starts its job.
    void TestCommandExecute(const TTest& test);
    void ac_TestsCompareResultsExecute(); // window/compare/CompareResults.cpp

    // ---- statement handlers hooked on every engine's main query ----
    void MainQueryAfterOpen(TDataSet* dataSet);
    void MainQueryAfterClose(TDataSet* dataSet);
    // A statement of a script failed: asks whether to abort the script (true) or go on.
    bool MainQueryScriptError(const Exception& e);

    // ---- page retitling, focus memory and window keys ----
    void NoteBookChange();
    void SQLSheetEnter();
    void DataSheetEnter();
    void TestSheetEnter();
    void LogSheetEnter();
    void FocusChanged(QWidget* old, QWidget* now);
    bool FormKeyDown(int key);                               // true when the window handled the key
    TPrintControl& PrintControl() { return *printControl_; } // the running print job, which Escape aborts

    // ---- printing ----
    void File_PrintClick();
    void TBItemPrintClick();
    void ac_FilePrintSetupExecute();

    // ---- About and the edit commands ----
    void ac_HelpAboutExecute();
    void EditCommand(QAction* action);

    // Runs a handler as the window's event loop would: errors go to the standard error box, an abort is silent.
    void Guarded(const std::function<void()>& handler);
    void ShowError(const QString& message);

signals:
    // A job's completion has run (tests wait on it).
    void JobCompleted();
    // A connect has begun on its own thread; the window's events are served until it ends.
    void ConnectStarted();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // ---- the window's own controls: the main tool bar, the notebook and the status bar ----
    QToolBar* MainToolBar = nullptr;
    QComboBox* DBEngineCombo = nullptr;
    QToolButton* TBItemPaste = nullptr;
    QLabel* DatabaseLabel = nullptr;
    QComboBox* DatabaseCombo = nullptr;
    QTabWidget* NoteBook = nullptr;
    QLabel* StatusPanels[4] = {nullptr, nullptr, nullptr, nullptr};
    // The text each panel's width was measured for last, in its font, and that width: the panels are
    // refreshed with the same texts at every step of a job, and measuring lays a text out anew.
    struct TPanelMeasure {
        QString text;
        QFont font;
        int width = 0;
    };
    TPanelMeasure PanelMeasures[4];
    int FittingWidth(int panel, const QString& text);
    // The running job's progress and elapsed time, beside panel 0; hidden while no job runs.
    QProgressBar* JobProgressBar = nullptr;
    QLabel* JobElapsedLabel = nullptr;
    QPushButton* ConnectCancelButton = nullptr;

    // ---- the commands ----
    QAction *ac_FileNewSQL = nullptr, *ac_FileNewLog = nullptr, *ac_FileOpen = nullptr, *ac_FileSave = nullptr,
            *ac_FileSaveAs = nullptr, *ac_FilePrint = nullptr, *ac_FilePrintSetup = nullptr, *ac_FileExit = nullptr;
    QAction *ac_EditUndo = nullptr, *ac_EditCut = nullptr, *ac_EditCopy = nullptr, *ac_EditPaste = nullptr;
    QAction *ac_DataDatabase = nullptr, *ac_DataRequestLive = nullptr, *ac_DataRunSQL = nullptr,
            *ac_DataOpenDataset = nullptr, *ac_DataCloseDataset = nullptr;
    QAction *ac_TestsCompareResults = nullptr, *ac_TestsStop = nullptr;
    QAction *ac_HelpReadMe = nullptr, *ac_HelpAbout = nullptr;
    QAction* File_Print = nullptr;              // the menu item of Print, with its own click handler
    std::map<TQueryJob, QAction*> testActions_; // by the test's job number

    TInputDlg* InputDlg = nullptr;
    TClientsDlg* ClientsDlg = nullptr; // made on first use and kept: it offers the last answers again
    TClientsRequest clientsRequest_;   // the last accepted answers, which the next clients job runs
    TAboutBox* AboutBox = nullptr;
    TCompareResults* CompareResultsWindow = nullptr; // made on first use, a window of its own

    void ShowConnectCancel(); // window/Connecting.cpp
    // The user's engine switch: the documents are reset (the typed SQL asked about), the engine's back-end
    // made and connected to its own folder; a switch that does not happen keeps the SQL document.
    void SwitchEngine(int entryIndex);
    void FocusAfterDatabaseSwitch(); // the editor on the SQL Center, else the control the user worked in
    // The file of the picker's query at index (0 for Query1.SQL), and its text as the editor holds it; false
    // when the file cannot be opened (problem, when given, says why).
    QString QueryFileName(int index) const;
    bool ReadQueryText(int index, QString& text, QString* problem) const;
    void ShowReadMeCommand(bool open); // the ReadMe command as the panel is open or closed
    // Cancel at a document's question: the command (and the switch that asked) is abandoned silently.
    [[noreturn]] void AbandonDocumentCommand();
    void CreateLayout();          // window/MainFormLayout.cpp
    void CreateMainToolBar();     // window/MainFormLayout.cpp
    void CreatePages();           // window/MainFormLayout.cpp
    void CreateStatusBar();       // window/MainFormLayout.cpp
    void CreateGrids();           // window/grid/DataBrowsing.cpp
    void CreateActions();         // window/MainFormActions.cpp
    void CreateMainMenu();        // window/MainFormActions.cpp
    void ConnectHandlers();       // window/MainFormActions.cpp
    void ConnectPageHandlers();   // window/MainFormActions.cpp
    void CreateStopAndProgress(); // window/JobProgress.cpp: the Stop command and the progress widgets
    void ShowElapsed();
    // The window's engine := engine; the operations and the jobs see it from then on. The engine used
    // before is destroyed first, while nothing sees it any more.
    void SetCurrentEngine(std::unique_ptr<TEngineBackEnd> engine);
    void DestroyEngine();
    // The three steps every test command begins with; false when a job runs (the busy box was shown).
    bool BeginTestCommand();
    // Away from the engine's own folder: asks once per connection whether to run the test there anyway,
    // naming both places; false when the answer is No.
    bool ConfirmTestPlace();
    // The number of records to add, asked with the table's count: RecordCount := the answer; false when the
    // user cancelled. A text that is no record count raises a conversion error.
    bool AskRecordCount(const TTest& test, int tableCount);
    // What the test asks for before it starts (its table's checks aside), asked before the documents or the
    // Test Center change; false when the user cancelled or an answer was refused (the reason told).
    bool AskTestParameters(const TTest& test);
    // The Concurrent Clients Test's dialog: the accepted answers go to the next job.
    bool AskClientsRun();
    // A test that makes its tables afresh: filled tables go only when the user agrees (false: not, the
    // database in use before comes back). Its record count is the tables' count.
    bool ConfirmFreshTables(const TTest& test);
    // A test on a table: the table must be there and hold records, or the test asks how many to add; false
    // (with the reason told) when the test cannot start.
    bool CheckTestTable(const TTest& test);
    void MissingTableWarning(const QString& table);
    // The job's ending in the status bar and the pages, and a test's after its job ran without an error.
    void ShowJobEnd(TQueryThread& thread);
    void ShowTestEnd(const TTest& test);

    std::unique_ptr<TDialogs> ownDialogs_;
    std::unique_ptr<TPrintControl> printControl_;
    TDialogs* dialogs_;
    TStatementState statement_;
    std::unique_ptr<TEngineBackEnd> currentEngine_;
    TEngineOperations engineOps_; // sees currentEngine_, set only with it by SetCurrentEngine
    std::unique_ptr<TWindowJobHost> jobHost_;
    std::unique_ptr<TStatements> statements_;
    std::unique_ptr<TRunRecorder> runRecorder_;
    QString recordFailure_; // written by the worker before the job's completion, read by the completion
    void EnterPage(TPage* page);
    void GiveFocusBack();
    TPage* PageOf(const QWidget* w) const; // the page holding the control; nullptr for none
    TSqlCenterPage* sqlCenter_ = nullptr;
    TBrowseDataPage* browseData_ = nullptr;
    TTestCenterPage* testCenter_ = nullptr;
    TTestLogPage* testLog_ = nullptr;
    TToolBarGuard* toolBarGuard_ = nullptr;
    TPage* enteredPage_ = nullptr;
    QAction* pasteIdle_ = nullptr; // what TBItemPaste shows while it is detached from ac_EditPaste
    bool refreshing_ = false;
    QTimer* elapsedTimer_ = nullptr; // refreshes the elapsed time while a job runs
    QTimer* stopRepeat_ = nullptr;   // repeats a stop request until the job has ended
    QElapsedTimer jobClock_;
    std::atomic<bool> connectCancel_{false};
};
