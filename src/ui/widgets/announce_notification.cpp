#include "announce.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

// Before Qt has an announcement event, what screen readers speak at once is
// an object of the notification role that shows: its name is the text.

namespace {

// Nothing to see: no size, no focus, no mouse.
class Notice : public QWidget
{
    Q_OBJECT
public:
    explicit Notice(QWidget *window)
        : QWidget(window)
    {
        setGeometry(0, 0, 0, 0);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
};

QAccessibleInterface *noticeInterface(const QString &, QObject *object)
{
    if (auto *notice = qobject_cast<Notice *>(object))
        return new QAccessibleWidget(notice, QAccessible::Notification);
    return nullptr;
}

} // namespace

void announce(QWidget *window, const QString &text)
{
    [[maybe_unused]] static const bool factoryInstalled
        = (QAccessible::installFactory(noticeInterface), true);

    auto *notice = window->findChild<Notice *>(QString(), Qt::FindDirectChildrenOnly);
    if (!notice)
        notice = new Notice(window);
    notice->setAccessibleName(text);
    // Shown anew each time, so that the same word read twice is spoken twice.
    notice->hide();
    notice->show();
}

#include "announce_notification.moc"
