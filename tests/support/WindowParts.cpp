/*
 * Finds the window's controls by Qt object name and type, so tests depend on those names and not
 * on the layout. The accessors keep no pointers: each call searches the window's object tree
 * again, so a control made later is found as well. Control throws std::logic_error when nothing
 * matches, which covers a control of that name but of another class. The page objects hold just a
 * reference to the window, so the window must outlive them.
 */
#include "support/WindowParts.h"

#include "window/grid/DataGridModel.h"
#include "window/grid/GridNavigator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

QAction* Action(const QObject& window, const char* name) { return Control<QAction>(window, name); }

// Qt emits activated for a user's pick and not for setCurrentIndex, so it is emitted by hand. That
// also makes picking the item already shown count as a pick, although the index does not change.
void Choose(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

QWidget* SqlPage::sheet() const { return Control<QWidget>(w_, "SQLSheet"); }
QToolBar* SqlPage::bar() const { return Control<QToolBar>(w_, "SQLBar"); }
QComboBox* SqlPage::queryCombo() const { return Control<QComboBox>(w_, "QueryCombo"); }
// Names must be unique in the whole window for a given type, since the search does not stop at a
// page. That is why the clear buttons of the pages have different names.
QToolButton* SqlPage::clearButton() const { return Control<QToolButton>(w_, "tbtn_ClearSQLMemo"); }
QCheckBox* SqlPage::requestLive() const { return Control<QCheckBox>(w_, "RequestLiveCB"); }
QRadioButton* SqlPage::sqlRadio() const { return Control<QRadioButton>(w_, "SQLRadio"); }
QRadioButton* SqlPage::scriptRadio() const { return Control<QRadioButton>(w_, "ScriptRadio"); }
QWidget* SqlPage::panel() const { return Control<QWidget>(w_, "SQLPanel"); }
QSplitter* SqlPage::splitter() const { return Control<QSplitter>(w_, "SQLSplitter"); }
QPlainTextEdit* SqlPage::memo() const { return Control<QPlainTextEdit>(w_, "SQLMemo"); }
QTableView* SqlPage::grid() const { return Control<QTableView>(w_, "SQLGrid"); }
QWidget* SqlPage::helpPanel() const { return Control<QWidget>(w_, "HelpPanel"); }
QTreeWidget* SqlPage::helpTree() const { return Control<QTreeWidget>(w_, "HelpTree"); }
QPlainTextEdit* SqlPage::helpMemo() const { return Control<QPlainTextEdit>(w_, "HelpMemo"); }

QWidget* DataPage::sheet() const { return Control<QWidget>(w_, "DataSheet"); }
QToolBar* DataPage::bar() const { return Control<QToolBar>(w_, "DataBar"); }
QCheckBox* DataPage::editable() const { return Control<QCheckBox>(w_, "EditableCB"); }
// The lookup needs the complete class, so GridNavigator.h is included here while the header only
// declares the type.
TGridNavigator* DataPage::navigator() const { return Control<TGridNavigator>(w_, "GridNavigator"); }
QTableView* DataPage::grid() const { return Control<QTableView>(w_, "DataGrid"); }

// Asks the grid for its model at each call, because a view can be given another one. A grid
// without a model ends in the exception too, since qobject_cast turns a null pointer into nullptr.
TDataGridModel* DataPage::model() const
{
    auto* model = qobject_cast<TDataGridModel*>(grid()->model());
    if (!model)
        throw std::logic_error("the Browse Data grid shows no grid model");
    return model;
}

QWidget* TestPage::sheet() const { return Control<QWidget>(w_, "TestSheet"); }
QToolBar* TestPage::bar() const { return Control<QToolBar>(w_, "TestBar"); }
QComboBox* TestPage::infoCombo() const { return Control<QComboBox>(w_, "TestInfoCombo"); }
QToolButton* TestPage::clearButton() const { return Control<QToolButton>(w_, "tbtn_ClearTestMemo"); }
QFrame* TestPage::buttons() const { return Control<QFrame>(w_, "ButtonsPanel"); }
QPlainTextEdit* TestPage::memo() const { return Control<QPlainTextEdit>(w_, "TestMemo"); }

QWidget* LogPage::sheet() const { return Control<QWidget>(w_, "LogSheet"); }
QToolBar* LogPage::bar() const { return Control<QToolBar>(w_, "LogBar"); }
QToolButton* LogPage::clearButton() const { return Control<QToolButton>(w_, "tbtn_ClearLogMemo"); }
QPlainTextEdit* LogPage::memo() const { return Control<QPlainTextEdit>(w_, "LogMemo"); }

QToolBar* WindowFrame::mainBar() const { return Control<QToolBar>(w_, "MainToolBar"); }
QComboBox* WindowFrame::engineCombo() const { return Control<QComboBox>(w_, "DBEngineCombo"); }
QComboBox* WindowFrame::databaseCombo() const { return Control<QComboBox>(w_, "DatabaseCombo"); }
// Takes the full object name and searches the whole window, so it reaches any named tool button
// and not just those on the main tool bar.
QToolButton* WindowFrame::item(const char* name) const { return Control<QToolButton>(w_, name); }
QTabWidget* WindowFrame::notebook() const { return Control<QTabWidget>(w_, "NoteBook"); }

// The index becomes part of the object name: 0 looks for StatusPanel0. An index without a panel
// throws in Control.
QLabel* WindowFrame::statusPanel(int index) const
{
    const QByteArray name = "StatusPanel" + QByteArray::number(index);
    return Control<QLabel>(w_, name.constData());
}

QProgressBar* WindowFrame::progressBar() const { return Control<QProgressBar>(w_, "JobProgressBar"); }
QLabel* WindowFrame::elapsedLabel() const { return Control<QLabel>(w_, "JobElapsedLabel"); }
// Uses FindControl because the button's absence is a normal state here, not an error.
QPushButton* WindowFrame::cancelButton() const { return FindControl<QPushButton>(w_, "ConnectCancelButton"); }
