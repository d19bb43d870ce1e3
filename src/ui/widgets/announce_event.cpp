#include "announce.h"

#include <QAccessibleAnnouncementEvent>
#include <QWidget>

void announce(QWidget *window, const QString &text)
{
    QAccessibleAnnouncementEvent event(window, text);
    QAccessible::updateAccessibility(&event);
}
