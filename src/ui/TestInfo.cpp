// The test information viewer of the Test Center.
#include "core/MainForm.h"

#include <QComboBox>
#include <QPlainTextEdit>

void TMainForm::ClearTestInfo()
{
    TestMemo->clear();
    TestInfoCombo->setCurrentIndex(-1);
}
