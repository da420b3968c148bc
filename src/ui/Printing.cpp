// The window's print entries: the menu item asks the print dialog first, the tool-bar item prints at once;
// Print Setup shows the printer setup dialog while no job runs.
#include "core/MainForm.h"

#include "ui/PrntMemo.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTabWidget>

QPlainTextEdit* TMainForm::ActivePane() const
{
    QWidget* page = NoteBook->currentWidget();
    if (page == SQLSheet)
        return SQLMemo;
    if (page == TestSheet)
        return TestMemo;
    if (page == LogSheet)
        return LogMemo;
    return nullptr;
}

namespace {

void reportAbort(TMainForm& form, TDialogs& dialogs)
{
    if (form.PrintControl().Aborted())
        dialogs.MessageBox(&form, TMsgType::Information, QCoreApplication::applicationName(),
                           QStringLiteral("Printing aborted"), mbOK, mbOK);
}

} // namespace

void TMainForm::File_PrintClick()
{
    PrintPane(ActivePane(), CurrentPrinter(), PrintControl(),
              [this](QPrinter& printer) { return dialogs_->PrintDialog(this, printer); });
    reportAbort(*this, *dialogs_);
}

void TMainForm::TBItemPrintClick()
{
    PrintPane(ActivePane(), CurrentPrinter(), PrintControl());
    reportAbort(*this, *dialogs_);
}

void TMainForm::ac_FilePrintSetupExecute()
{
    if (RefuseWhileBusy())
        return;
    dialogs_->PrinterSetup(this, CurrentPrinter());
}
