// Program entry: the application titled "Tarnwick", the main window and the input dialog.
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
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarnwick"));
    TMainForm form;
    form.show();
    return QApplication::exec();
}
