// Program entry: the application titled "Tarnwick", the main window and the input dialog.
#include "core/ApplicationTitle.h"
#include "core/MainForm.h"
#include "rtl/LocalTime.h"
#include "rtl/Termination.h"
#include "ui/InpDlg.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QSettings>

int main(int argc, char** argv)
{
    KeepDefaultTermination();
    PinLocalTimeZone();
    QApplication app(argc, argv);
    TitleApplication();
    // The window keeps its place between runs in the user's settings folder.
    TMainForm::WindowSettingsFile =
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tarnwick"), QStringLiteral("Tarnwick"))
            .fileName();
    TMainForm form;
    form.show();
    return QApplication::exec();
}
