#include "platformchoice.h"

#include <QtGlobal>

QByteArray choosePlatform(const DisplayEnvironment &environment)
{
    if (!environment.userPlatform.isEmpty())
        return {};
    if (!environment.xDisplay.isEmpty())
        return QByteArrayLiteral("xcb;wayland");
    if (!environment.waylandDisplay.isEmpty())
        return QByteArrayLiteral("wayland;xcb");
    return {};
}

void preferPlatform()
{
    const QByteArray platform = choosePlatform(
        {qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY")});
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
}
