#include "alertsound.h"

#include "eventsound.h"

#include <QApplication>

namespace {

std::function<void()> &replacement()
{
    static std::function<void()> function;
    return function;
}

} // namespace

void setAlertSoundFunction(std::function<void()> function)
{
    replacement() = std::move(function);
}

void alertSound()
{
    if (replacement())
        replacement()();
    // Qt's Wayland platform has no bell; the desktop's own "bell" event
    // sound stands in there.
    else if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        playEventSound("bell");
    else
        QApplication::beep();
}
