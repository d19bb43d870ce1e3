#include "announce.h"

#include <QAccessible>
#include <QWidget>

void announce(QWidget *window, const QString &text)
{
    QAccessibleAnnouncementEvent event(window, text);
    QAccessible::updateAccessibility(&event);
}
