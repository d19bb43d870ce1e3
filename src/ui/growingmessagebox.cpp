#include "growingmessagebox.h"

bool GrowingMessageBox::event(QEvent *event)
{
    const bool handled = QMessageBox::event(event);
    releaseUpperBound();
    return handled;
}

void GrowingMessageBox::releaseUpperBound()
{
    if (maximumSize() != QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX))
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}
