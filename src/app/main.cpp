// Program entry: the application titled "Tarnwick", the main window and the input dialog.
#include "core/ApplicationTitle.h"
#include "core/MainForm.h"
#include "rtl/LocalTime.h"
#include "rtl/Termination.h"
#include "ui/InpDlg.h"

#include <QApplication>
#include <QRandomGenerator>

int main(int argc, char** argv)
{
    KeepDefaultTermination();
    PinLocalTimeZone();
    QApplication app(argc, argv);
    TitleApplication();
    TMainForm form;
    form.show();
    return QApplication::exec();
}
