#pragma once

#include <QIcon>
#include <QString>

// The window's icon from the pictures installed for it in the hicolor theme
// folder given, read directly at each size the build made; where none is
// there, the icon theme's. Searching the theme costs the first frame more
// than the window's own work does.
QIcon windowIcon(const QString &themeFolder);

// The hicolor theme folder beside the program, the same from the build tree
// as from the installed one.
QString installedIconTheme();
