// The floor any Qt Widgets program pays: an application and one window of
// the main window's size, nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.setFixedSize(431, 341);
    window.show();
    return QApplication::exec();
}
