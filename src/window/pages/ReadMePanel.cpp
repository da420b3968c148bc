/*
 * Shows a table of topics as a tree and the picked topic's file as text. A topic's position in
 * kTopics is the key throughout: FillHelpTree stores it in the node, the tree's change signal
 * passes it to HelpTreeChange, which finds the file by it, and SelectTopic searches the nodes for
 * it. SelectTopic loads nothing itself; it makes the node current and the signal does the rest.
 * The docs folder has to be set before a topic is picked.
 */
#include "window/pages/ReadMePanel.h"

#include "rtl/Exceptions.h"
#include "window/pages/PageControls.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTreeWidget>

namespace {

// A row belongs to the nearest row above it that is one level higher: "CREATE TABLE" (2) to "DDL"
// (1), and that to "SQL Reference" (0).
struct Topic {
    int level;
    const char* text;
    const char* file; // nullptr for a group
};

// Inserting or moving a row shifts the indexes after it, and the pages' HelpTopic numbers count on
// them: row 5 is "Browse Data", the number TBrowseDataPage returns.
const Topic kTopics[] = {
    {0, "Introduction", "ReadMe1.txt"},
    {0, "License", "ReadMe2.txt"},
    {0, "Application Help", nullptr},
    {1, "Main Menu and Toolbar", "ReadMe3.txt"},
    {1, "SQL Center", "ReadMe4.txt"},
    {1, "Browse Data", "ReadMe5.txt"},
    {1, "Test Center", "ReadMe6.txt"},
    {1, "Test Log", "ReadMe7.txt"},
    {0, "SQL Reference", nullptr},
    {1, "Introduction", "ReadMe8.txt"},
    {1, "Naming Conventions", "ReadMe9.txt"},
    {1, "DDL", nullptr},
    {2, "CREATE TABLE", "ReadMe10.txt"},
    {2, "ALTER TABLE", "ReadMe11.txt"},
    {2, "DROP TABLE", "ReadMe12.txt"},
    {2, "CREATE INDEX", "ReadMe13.txt"},
    {2, "DROP INDEX", "ReadMe14.txt"},
    {1, "DML", nullptr},
    {2, "SELECT", "ReadMe15.txt"},
    {2, "INSERT", "ReadMe16.txt"},
    {2, "UPDATE", "ReadMe17.txt"},
    {2, "DELETE", "ReadMe18.txt"},
    {1, "Operators", "ReadMe19.txt"},
    {1, "Functions", "ReadMe20.txt"},
};
constexpr int kTopicCount = int(sizeof kTopics / sizeof kTopics[0]);

} // namespace

TReadMePanel::TReadMePanel(QWidget* parent, THandlerRunner run) : QSplitter(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("HelpPanel"));
    HelpTree = Named(new QTreeWidget(this), "HelpTree");
    HelpTree->setHeaderHidden(true);
    HelpTree->setMinimumWidth(165);
    HelpTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    HelpMemo = TextPane(this, "HelpMemo", true);
    HelpMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    HelpMemo->setFocusPolicy(Qt::ClickFocus);
    addWidget(HelpTree);
    addWidget(HelpMemo);
    setSizes({165, 400});
    HelpControl = HelpTree;
    connect(HelpTree, &QTreeWidget::currentItemChanged, this, [this, run](QTreeWidgetItem* item) {
        // HelpTreeChange throws when a file cannot be opened; run catches that here, before it can
        // pass through Qt's signal code.
        run([this, item] {
            if (item)
                item->setExpanded(true);
            // Without a current item, as after the tree is cleared, -1 empties the pane.
            HelpTreeChange(item ? item->data(0, Qt::UserRole).toInt() : -1);
        });
    });
}

void TReadMePanel::FillHelpTree()
{
    HelpTree->clear();
    // The latest node of each level. A node of level n hangs under parents[n - 1], so the table
    // must list parents before their children and go no deeper than level 2.
    QTreeWidgetItem* parents[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < kTopicCount; ++i) {
        const Topic& t = kTopics[i];
        auto* item = t.level == 0 ? new QTreeWidgetItem(HelpTree) : new QTreeWidgetItem(parents[t.level - 1]);
        item->setText(0, QLatin1String(t.text));
        item->setData(0, Qt::UserRole, i); // the node's absolute index
        parents[t.level] = item;
    }
}

void TReadMePanel::HelpTreeChange(int absoluteIndex)
{
    // The range is tested first, so the table is not read at -1.
    if (absoluteIndex < 0 || absoluteIndex >= kTopicCount || !kTopics[absoluteIndex].file) {
        HelpMemo->clear();
        return;
    }
    // Nothing is put between folder and name, so the folder must end in a separator: "Docs/" and
    // index 5 give "Docs/ReadMe5.txt".
    const QString fileName = QStringLiteral("%1%2").arg(docsFolder_, QLatin1String(kTopics[absoluteIndex].file));
    QFile file(fileName);
    // The throw comes before the pane is touched, which therefore keeps the former topic's text.
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    HelpMemo->setPlainText(QString::fromUtf8(file.readAll()).replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

void TReadMePanel::SelectTopic(int absoluteIndex)
{
    for (QTreeWidgetItemIterator it(HelpTree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == absoluteIndex) {
            // Picking the node that is already current emits no change, so its file is not read
            // again.
            HelpTree->setCurrentItem(*it);
            (*it)->setExpanded(true);
            break;
        }
}

void TReadMePanel::FocusHelpControl()
{
    if (HelpControl)
        HelpControl->setFocus();
}

void TReadMePanel::FocusTree() { HelpTree->setFocus(); }
void TReadMePanel::ResetHelpControl() { HelpControl = HelpTree; }

QWidget* TReadMePanel::FocusEntered(QWidget* now)
{
    if (now == HelpTree || now == HelpMemo) {
        HelpControl = now;
        return now;
    }
    if (now == this)
        FocusHelpControl(); // the panel sends the focus on
    // Where the panel itself got the focus, the control it was sent on to is remembered when that
    // control's own focus entry arrives here.
    return nullptr;
}
