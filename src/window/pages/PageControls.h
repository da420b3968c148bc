#pragma once
// The controls every page is made of: named controls, the page's tool bar and its buttons, the text panes and
// the result grids, and what the window does with a pane's lines.
#include <QString>
#include <QStringList>

class QAction;
class QObject;
class QPlainTextEdit;
class QTableView;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class QWidget;

// The control with its object name, by which the window's users and tests find it.
template <typename T>
T* Named(T* control, const char* name)
{
    control->setObjectName(QLatin1String(name));
    return control;
}

// A page's tool bar: fixed in place, its pictures at their own 16 x 16.
QToolBar* PageBar(QWidget* page, const char* name);
// A picture button on the bar doing what the action does; caption, when given, is the button's own.
QToolButton* ToolButton(QToolBar* bar, QAction* action, const char* name, const QString& caption = QString());
// The action of a pane's clear button: "Clear memo", picture 31.
QAction* ClearMemoAction(QObject* owner);
// A text pane that wraps long lines (printing keeps its lines); a read-only one takes the focus by a click only.
QPlainTextEdit* TextPane(QWidget* parent, const char* name, bool readOnly);
// A grid of a result: whole rows selected, rows as high as their text needs.
QTableView* ResultGrid(QWidget* parent, const char* name);
// The page's own layout: controls stacked from the top, without margins.
QVBoxLayout* PageLayout(QWidget* page);

// The pane's lines as a document holds them; none for an empty pane.
QStringList PaneLines(const QPlainTextEdit* pane);
// Adds a job's text to the pane, each of its lines as a line of the pane.
void AppendPaneLines(QPlainTextEdit* pane, const QString& text);
