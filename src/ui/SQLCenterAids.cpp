// The SQL Center's aids: the reset used by New SQL and the engine switch.
#include "core/MainForm.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>

void TMainForm::ResetSQLCenter()
{
    QueryCombo->setCurrentIndex(-1);
    QueryIndex = -1;
    HelpPanel->hide();
    SQLPanel->show();
    SQLMemo->clear();
    SQLRadio->setChecked(true);
    ClearStatus();
}

void TMainForm::SQLMemoChange() { SQLModified = true; }
