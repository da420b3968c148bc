// The ReadMe command: it lays the ReadMe panel over the SQL editor, open at the topic of the page the user
// came from, and takes it away again.
#include "core/MainForm.h"

#include "ui/pages/SqlCenterPage.h"

#include <QAction>

void TMainForm::SelectPageHelpNode()
{
    const int topic = CurrentPage() ? CurrentPage()->HelpTopic() : -1;
    if (topic >= 0)
        sqlCenter_->SelectHelpTopic(topic);
}

void TMainForm::ac_HelpReadMeExecute()
{
    const bool show = !sqlCenter_->ReadMeShown();
    sqlCenter_->ShowReadMe(show);
    ac_HelpReadMe->setChecked(show);
    if (show) {
        SelectPageHelpNode();
        ShowPage(*sqlCenter_);
        ac_HelpReadMe->setShortcut(QKeySequence());
        ac_HelpReadMe->setToolTip(QStringLiteral("Close ReadMe"));
        ac_HelpReadMe->setStatusTip(QStringLiteral("Click to close ReadMe"));
        ac_HelpReadMe->setProperty("Hint", QStringLiteral("Close ReadMe|Click to close ReadMe"));
        sqlCenter_->FocusHelpControl();
    } else {
        ac_HelpReadMe->setShortcut(QKeySequence(Qt::Key_F1));
        ac_HelpReadMe->setToolTip(QStringLiteral("View ReadMe"));
        ac_HelpReadMe->setStatusTip(QStringLiteral("Click to view ReadMe"));
        ac_HelpReadMe->setProperty("Hint", QStringLiteral("View ReadMe|Click to view ReadMe"));
        if (CurrentPage() == sqlCenter_)
            sqlCenter_->FocusSQLControl();
    }
}
