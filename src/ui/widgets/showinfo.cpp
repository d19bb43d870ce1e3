#include "showinfo.h"

#include "growingmessagebox.h"

#include <QApplication>

namespace {

MessageBoxFunction &replacement()
{
    static MessageBoxFunction function;
    return function;
}

} // namespace

void setMessageBoxFunction(MessageBoxFunction function)
{
    replacement() = std::move(function);
}

void ShowInfo(const QString &text, BoxIcon icon)
{
    if (replacement()) {
        replacement()(icon, text);
        return;
    }
    GrowingMessageBox box(
        icon == BoxIcon::Critical ? QMessageBox::Critical : QMessageBox::Information,
        QApplication::applicationDisplayName(), text, QMessageBox::Ok);
    box.exec();
}
