#include "fatalerror.h"
#include "form1.h"
#include "module1.h"
#include "vordalibrary.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tarnwell"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarnwell"));
    // Wayland desktops match the window to tarnwell.desktop by this name; the
    // icon is the one installed in the hicolor theme.
    QGuiApplication::setDesktopFileName(QStringLiteral("tarnwell"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tarnwell")));

    VordaLibrary cards;
    CardTable table;
    std::unique_ptr<Form1> form;
    try {
        form = Module1::Main(cards, table);
    } catch (const std::exception &error) {
        reportFatalError(error.what());
        return 2;
    }
    if (!form)
        return 1;
    const int status = QApplication::exec();
    return cards.failed() ? 2 : status;
}
