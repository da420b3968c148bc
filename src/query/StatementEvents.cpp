// The handlers hooked on every engine's main query.
#include "core/MainForm.h"

#include "db/DataSet.h"

#include <QPlainTextEdit>
#include <QTableView>

// Keeps SQLControl on the grid while the main query is open and on the memo once it closes, when
// the grid is hidden.
void TMainForm::MainQueryAfterOpen(TDataSet* dataSet)
{
    DatasetEditable = dataSet->CanModify();
    SQLControl = SQLGrid;
}

void TMainForm::MainQueryAfterClose(TDataSet*)
{
    SQLGrid->hide();
    SQLControl = SQLMemo;
}

void TMainForm::MainQueryScriptError(TDBISAMQuery*, const Exception&, bool&)
{
}

void TMainForm::WaitForJob()
{
}
