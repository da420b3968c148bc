// The window's place between runs: size and position, the ReadMe panel's splitter and the page shown.
#include "core/MainForm.h"

#include <QSettings>
#include <QSplitter>
#include <QTabWidget>

QString TMainForm::WindowSettingsFile;

void TMainForm::RestoreWindowState()
{
    if (WindowSettingsFile.isEmpty())
        return;
    const QSettings settings(WindowSettingsFile, QSettings::IniFormat);
    // Without a kept state (the first start) the window keeps the size it was made with.
    const QByteArray geometry = settings.value(QStringLiteral("Window/Geometry")).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    const QByteArray helpSplitter = settings.value(QStringLiteral("Window/HelpSplitter")).toByteArray();
    if (!helpSplitter.isEmpty())
        HelpPanel->restoreState(helpSplitter);
    bool ok = false;
    const int page = settings.value(QStringLiteral("Window/Page")).toInt(&ok);
    if (ok && page > 0 && page < NoteBook->count()) {
        NoteBook->setCurrentIndex(page);
        NoteBookChange();
    }
}

void TMainForm::SaveWindowState() const
{
    if (WindowSettingsFile.isEmpty())
        return;
    QSettings settings(WindowSettingsFile, QSettings::IniFormat);
    settings.setValue(QStringLiteral("Window/Geometry"), saveGeometry());
    settings.setValue(QStringLiteral("Window/HelpSplitter"), HelpPanel->saveState());
    settings.setValue(QStringLiteral("Window/Page"), NoteBook->currentIndex());
    settings.sync();
}
