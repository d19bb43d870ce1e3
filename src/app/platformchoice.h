#pragma once

#include <QByteArray>

// The window-system platform the program asks Qt for when the user named
// none: X (XWayland on a Wayland desktop) where an X display is there, since
// the X window managers and XWayland hold every window request the window
// makes; Wayland, then X, where only a Wayland display is there. An empty
// answer leaves the choice to Qt.
struct DisplayEnvironment
{
    QByteArray userPlatform; // QT_QPA_PLATFORM
    QByteArray xDisplay; // DISPLAY
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
};

QByteArray choosePlatform(const DisplayEnvironment &environment);

// Reads the environment and sets QT_QPA_PLATFORM when a choice is made;
// runs before the application object is made.
void preferPlatform();
