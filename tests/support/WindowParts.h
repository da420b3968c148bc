#pragma once
// The window's controls and commands as a user finds them: by their names, wherever in the window they
// live. A test that works a control through these does not change when the control moves to another part
// of the window. A control or command that is not there ends the test with its name.
#include <QAction>
#include <QObject>
#include <QString>
#include <stdexcept>
#include <string>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QTableView;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QWidget;
class TDataGridModel;
class TGridNavigator;

// The control of the window with that object name; nullptr when there is none.
template <typename T>
T* FindControl(const QObject& window, const char* name)
{
    return window.findChild<T*>(QLatin1String(name));
}

// The control of the window with that object name; a missing one fails the test.
template <typename T>
T* Control(const QObject& window, const char* name)
{
    T* found = FindControl<T>(window, name);
    if (!found)
        throw std::logic_error(std::string("the window has no control named ") + name);
    return found;
}

// The command of the window with that object name (ac_DataRunSQL, ...); a missing one fails the test.
QAction* Action(const QObject& window, const char* name);

// Picks the item in the list as the user does: it becomes the one shown, then the list reports the pick.
void Choose(QComboBox* combo, int index);

// The SQL Center page.
class SqlPage {
public:
    explicit SqlPage(const QObject& window) : w_(window) {}
    QWidget* sheet() const;
    QToolBar* bar() const;
    QComboBox* queryCombo() const;
    QToolButton* clearButton() const;
    QCheckBox* requestLive() const;
    QRadioButton* sqlRadio() const;
    QRadioButton* scriptRadio() const;
    QWidget* panel() const;
    QSplitter* splitter() const;
    QPlainTextEdit* memo() const;
    QTableView* grid() const;
    QWidget* helpPanel() const;
    QTreeWidget* helpTree() const;
    QPlainTextEdit* helpMemo() const;

private:
    const QObject& w_;
};

// The Browse Data page.
class DataPage {
public:
    explicit DataPage(const QObject& window) : w_(window) {}
    QWidget* sheet() const;
    QToolBar* bar() const;
    QCheckBox* editable() const;
    TGridNavigator* navigator() const;
    QTableView* grid() const;
    TDataGridModel* model() const; // the grid's model

private:
    const QObject& w_;
};

// The Test Center page.
class TestPage {
public:
    explicit TestPage(const QObject& window) : w_(window) {}
    QWidget* sheet() const;
    QToolBar* bar() const;
    QComboBox* infoCombo() const;
    QToolButton* clearButton() const;
    QFrame* buttons() const;
    QPlainTextEdit* memo() const;

private:
    const QObject& w_;
};

// The Test Log page.
class LogPage {
public:
    explicit LogPage(const QObject& window) : w_(window) {}
    QWidget* sheet() const;
    QToolBar* bar() const;
    QToolButton* clearButton() const;
    QPlainTextEdit* memo() const;

private:
    const QObject& w_;
};

// What frames the pages: the main tool bar, the notebook and the status bar.
class WindowFrame {
public:
    explicit WindowFrame(const QObject& window) : w_(window) {}
    QToolBar* mainBar() const;
    QComboBox* engineCombo() const;
    QComboBox* databaseCombo() const;
    QToolButton* item(const char* name) const; // TBItemPaste, TBItemDatabase, ...
    QTabWidget* notebook() const;
    QLabel* statusPanel(int index) const;
    QProgressBar* progressBar() const;
    QLabel* elapsedLabel() const;
    QPushButton* cancelButton() const; // nullptr before the first connect that offered Cancel

private:
    const QObject& w_;
};
