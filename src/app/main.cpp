#include "destroyedwindow.h"
#include "exitsignals.h"
#include "fatalerror.h"
#include "form1.h"
#include "lastresortclose.h"
#include "module1.h"
#include "platformchoice.h"
#include "vordalibrary.h"
#include "windowicon.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    preferPlatform();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarnwell"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarnwell"));
    // Wayland desktops match the window to tarnwell.desktop by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("tarnwell"));
    QApplication::setWindowIcon(windowIcon(installedIconTheme()));
    // A signal closes every window as the user would: the window's close
    // gives the cards back, and a box shown at that moment goes too.
    const ExitSignals signalsLeave(&QApplication::closeAllWindows);

    VordaLibrary cards;
    CardTable table;
    std::unique_ptr<Form1> form;
    try {
        form = Module1::Main(cards, table);
    } catch (const std::exception &error) {
        reportFatalError(error.what());
        return 2;
    } catch (...) {
        reportFatalError("unknown error");
        return 2;
    }
    if (!form)
        return 1;
    const LastResortClose lastResort(cards, table, [&form] { return form->claimUnload(); });
    // A window destroyed by another X client leaves as a signal does.
    const DestroyedWindow destroyed(*form, &QApplication::closeAllWindows);
    const int status = QApplication::exec();
    return cards.failed() ? 2 : status;
}
