// The window's print entries: the menu item asks the print dialog first, the tool-bar item prints at once;
// Print Setup shows the printer setup dialog while no job runs. Each prints the text pane of the page shown.
#include "window/MainForm.h"

#include "window/PrntMemo.h"
#include "window/pages/Page.h"

#include <QCoreApplication>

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
    CurrentPage()->PrintPane(CurrentPrinter(), PrintControl(),
                             [this](QPrinter& printer) { return dialogs_->PrintDialog(this, printer); });
    reportAbort(*this, *dialogs_);
}

void TMainForm::TBItemPrintClick()
{
    CurrentPage()->PrintPane(CurrentPrinter(), PrintControl());
    reportAbort(*this, *dialogs_);
}

void TMainForm::ac_FilePrintSetupExecute()
{
    if (RefuseWhileBusy())
        return;
    dialogs_->PrinterSetup(this, CurrentPrinter());
}
