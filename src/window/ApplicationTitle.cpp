#include "window/ApplicationTitle.h"

#include <QCoreApplication>

void TitleApplication()
{
    // The name only: a display name of its own would be appended by the platform to every window caption.
    QCoreApplication::setApplicationName(QStringLiteral("Tarnwick"));
}
