#include "alertsound.h"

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
    else
        QApplication::beep();
}
