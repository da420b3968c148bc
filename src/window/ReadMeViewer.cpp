// The ReadMe command: it lays the ReadMe panel over the SQL editor, open at the topic of the page the user
// came from, and takes it away again.
#include "window/MainForm.h"

#include "window/ActionHint.h"
#include "window/pages/SqlCenterPage.h"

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
    ShowReadMeCommand(show);
    if (show) {
        SelectPageHelpNode();
        ShowPage(*sqlCenter_);
        sqlCenter_->FocusHelpControl();
    } else if (CurrentPage() == sqlCenter_) {
        sqlCenter_->FocusSQLControl();
    }
}

void TMainForm::ShowReadMeCommand(bool open)
{
    ac_HelpReadMe->setChecked(open);
    // The command has F1 only while the panel is closed; while it is open, F1 comes to the window's keys.
    ac_HelpReadMe->setShortcut(open ? QKeySequence() : QKeySequence(Qt::Key_F1));
    SetActionHint(ac_HelpReadMe, open ? QStringLiteral("Close ReadMe|Click to close ReadMe")
                                      : QStringLiteral("View ReadMe|Click to view ReadMe"));
}
