#pragma once
// The SQL Center page: its bar (New, Open and Save SQL, ReadMe, the query picker, the clear button,
// RequestLive, the SQL / Script pair and Run SQL), the SQL editor with the result grid under it, and the
// ReadMe panel that lies over both while it is open. The page remembers which of its controls the user
// works in.
#include "window/grid/GridOperation.h"
#include "window/pages/Page.h"

#include <atomic>

class QAction;
class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QRadioButton;
class QSplitter;
class QTableView;
class QToolBar;
class TDataGridModel;
class TDataSource;
class TReadMePanel;
class TToolBarGuard;

class TSqlCenterPage : public TPage {
    Q_OBJECT

public:
    struct TCommands {
        QAction* NewSQL;
        QAction* Open;
        QAction* Save;
        QAction* ReadMe;
        QAction* RequestLive;
        QAction* RunSQL;
    };
    TSqlCenterPage(const TCommands& commands, TToolBarGuard& guard, THandlerRunner run);
    // The result grid on the window's data source; its errors go to onError.
    void SetDataSource(TDataSource* source, const TGridErrorHandler& onError);
    void SetDocsFolder(const QString& folder);

    // ---- the editor: the SQL document's text ----
    QString Text() const;
    QStringList Lines() const;
    void SetText(const QString& text);
    void Clear();
    void FocusEditor();

    // ---- the query picker: the index of the picked query, -1 for none ----
    int PickedQuery() const;
    void SetPickedQuery(int index);

    // ---- SQL or Script: read from either thread ----
    bool ScriptMode() const { return scriptChosen_.load(); }
    void ChooseSQLMode();
    void EnableScripts(bool enabled);

    // ---- the result grid ----
    // A result was shown: the grid is where the user works on the page; the grid shows at the job's end.
    void ResultShown();
    void ShowResult();
    // The result was closed: the grid goes and the editor is where the user works.
    void ResultClosed();
    bool ResultVisible() const;
    // The grid takes the given height: while hidden (it shows at that height) or while shown.
    void FitHiddenResult(int height);
    void FitShownResult(int height);
    // The control of the editor and the grid that had the focus last (the editor at first), and it getting the
    // focus.
    QWidget* WorkingControl() const { return SQLControl; }
    void FocusSQLControl();

    // ---- the ReadMe panel ----
    bool ReadMeShown() const;
    // The panel over the editor and the grid, or the two back in its place.
    void ShowReadMe(bool show);
    void SelectHelpTopic(int absoluteIndex);
    void FocusHelpControl();
    void FocusHelpTree();
    void ResetHelpControl();

    void FocusWorkControl() override;
    QWidget* FocusEntered(QWidget* now, bool busy) override;
    int HelpTopic() const override { return -1; }
    void SetLocked(bool locked) override;

signals:
    void QueryPicked();      // the user picked a query (the one shown too)
    void TextChanged();      // the editor's text changed
    void SQLModeChosen();    // SQL became the mode
    void ScriptModeChosen(); // Script became the mode
    void ClearRequested();   // the clear button

protected:
    QPlainTextEdit* Pane() const override;

private:
    QToolBar* CreateBar(const TCommands& commands, TToolBarGuard& guard);
    QWidget* CreateEditor(THandlerRunner run);

    QComboBox* QueryCombo = nullptr;
    QCheckBox* RequestLiveCB = nullptr;
    QRadioButton* SQLRadio = nullptr;
    QRadioButton* ScriptRadio = nullptr;
    QWidget* SQLPanel = nullptr;
    QSplitter* SQLSplitter = nullptr;
    QPlainTextEdit* SQLMemo = nullptr;
    QTableView* SQLGrid = nullptr;
    TReadMePanel* HelpPanel = nullptr;
    TDataGridModel* SQLGridModel = nullptr;
    QWidget* SQLControl = nullptr;          // the editor or the grid, whichever the user worked in last
    std::atomic<bool> scriptChosen_{false}; // ScriptRadio's state, for the worker to read without waiting
};
