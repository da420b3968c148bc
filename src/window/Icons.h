#pragma once
// The command pictures (the window's image list, addressed by picture index) and the program's icon.
//
// Command pictures come from the Adwaita icon theme as installed on the system (its fixed-size PNGs,
// else its symbolic SVGs); where the theme or one of its pictures is missing, the style's standard
// pixmaps stand in, so that no command shows a blank button.
#include <QIcon>
#include <QString>

// The picture of the given index; a null icon for an index that no command uses.
QIcon CommandIcon(int index);
// The same, taken from the icon theme in themeFolder (empty text: the style's pixmaps only).
QIcon CommandIcon(int index, const QString& themeFolder);

// The folder of the installed Adwaita icon theme; empty text when it is not installed.
QString IconThemeFolder();

// The program's icon: a stopwatch over a database cylinder, drawn by code at the usual sizes.
QIcon AppIcon();
