#pragma once
// The ReadMe panel laid over the SQL editor: the topic tree and the text pane of the picked topic, read
// from the Docs folder.
#include "window/pages/Page.h"

#include <QSplitter>

class QPlainTextEdit;
class QTreeWidget;

class TReadMePanel : public QSplitter {
    Q_OBJECT

public:
    TReadMePanel(QWidget* parent, THandlerRunner run);

    void SetDocsFolder(const QString& folder) { docsFolder_ = folder; }
    // The tree of every topic, groups holding their topics.
    void FillHelpTree();
    // The topic of the node at the absolute index shows in the pane; a group empties it. A file that cannot
    // be read raises a file error.
    void HelpTreeChange(int absoluteIndex);
    // The node at the absolute index becomes the tree's current one, expanded.
    void SelectTopic(int absoluteIndex);

    // The focus target of the panel (the tree or the pane, whichever had the focus last) gets it.
    void FocusHelpControl();
    void FocusTree();
    // The tree is the focus target again (an engine switch).
    void ResetHelpControl();
    // See TPage::FocusEntered.
    QWidget* FocusEntered(QWidget* now);

private:
    QTreeWidget* HelpTree;
    QPlainTextEdit* HelpMemo;
    QWidget* HelpControl;
    QString docsFolder_;
};
