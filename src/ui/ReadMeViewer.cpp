// The ReadMe viewer laid over the SQL editor: the topic tree, the text pane and the command that toggles it.
#include "core/MainForm.h"

#include "rtl/Exceptions.h"

#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

struct Topic {
    int level;
    const char* text;
    const char* file; // nullptr for a group
};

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

void TMainForm::FillHelpTree()
{
    HelpTree->clear();
    QTreeWidgetItem* parents[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < kTopicCount; ++i) {
        const Topic& t = kTopics[i];
        auto* item = t.level == 0 ? new QTreeWidgetItem(HelpTree) : new QTreeWidgetItem(parents[t.level - 1]);
        item->setText(0, QLatin1String(t.text));
        item->setData(0, Qt::UserRole, i); // the node's absolute index
        parents[t.level] = item;
    }
}

void TMainForm::HelpTreeChange(int absoluteIndex)
{
    if (absoluteIndex < 0 || absoluteIndex >= kTopicCount || !kTopics[absoluteIndex].file) {
        HelpMemo->clear();
        return;
    }
    const QString fileName = QStringLiteral("%1%2").arg(DocsFolder, QLatin1String(kTopics[absoluteIndex].file));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    HelpMemo->setPlainText(QString::fromUtf8(file.readAll()).replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

void TMainForm::SelectPageHelpNode()
{
    int index = -1;
    QWidget* page = NoteBook->currentWidget();
    if (page == DataSheet)
        index = 5;
    else if (page == TestSheet)
        index = 6;
    else if (page == LogSheet)
        index = 7;
    if (index < 0)
        return;
    for (QTreeWidgetItemIterator it(HelpTree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == index) {
            HelpTree->setCurrentItem(*it);
            (*it)->setExpanded(true);
            break;
        }
}

void TMainForm::ac_HelpReadMeExecute()
{
    const bool show = HelpPanel->isHidden();
    if (show) {
        SQLPanel->hide();
        HelpPanel->show();
    } else {
        HelpPanel->hide();
        SQLPanel->show();
    }
    ac_HelpReadMe->setChecked(show);
    if (show) {
        SelectPageHelpNode();
        NoteBook->setCurrentWidget(SQLSheet);
        ac_HelpReadMe->setShortcut(QKeySequence());
        ac_HelpReadMe->setToolTip(QStringLiteral("Close ReadMe"));
        ac_HelpReadMe->setStatusTip(QStringLiteral("Click to close ReadMe"));
        ac_HelpReadMe->setProperty("Hint", QStringLiteral("Close ReadMe|Click to close ReadMe"));
        if (HelpControl)
            HelpControl->setFocus();
    } else {
        ac_HelpReadMe->setShortcut(QKeySequence(Qt::Key_F1));
        ac_HelpReadMe->setToolTip(QStringLiteral("View ReadMe"));
        ac_HelpReadMe->setStatusTip(QStringLiteral("Click to view ReadMe"));
        ac_HelpReadMe->setProperty("Hint", QStringLiteral("View ReadMe|Click to view ReadMe"));
        if (NoteBook->currentWidget() == SQLSheet && SQLControl)
            SQLControl->setFocus();
    }
}
