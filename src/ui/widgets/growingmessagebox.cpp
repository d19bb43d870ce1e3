#include "growingmessagebox.h"

#include <algorithm>

bool GrowingMessageBox::event(QEvent *event)
{
    const bool handled = QMessageBox::event(event);
    releaseUpperBound();
    return handled;
}

void GrowingMessageBox::releaseUpperBound()
{
    if (maximumSize() == QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX))
        return;
    // Wide enough for the title, in a title bar's font (up to twice as wide),
    // beside the bar's menu, minimize, maximize and close buttons (each up
    // to two lines wide).
    const QFontMetrics metrics = fontMetrics();
    const int titled = 2 * metrics.horizontalAdvance(windowTitle()) + 8 * metrics.height();
    setMinimumWidth(std::max(minimumWidth(), titled));
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}
