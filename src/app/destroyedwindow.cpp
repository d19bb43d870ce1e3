#include "destroyedwindow.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

DestroyedWindow::DestroyedWindow(const QWidget &window, std::function<void()> leave)
    : m_window(window)
    , m_leave(std::move(leave))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

DestroyedWindow::~DestroyedWindow()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool DestroyedWindow::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (m_left || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The high bit marks an event another client sent.
    if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY)
        return false;
    const auto *destroyed = static_cast<const xcb_destroy_notify_event_t *>(message);
    // The window's own close destroys it too; by then it is hidden.
    if (destroyed->window != m_window.internalWinId() || !m_window.isVisible())
        return false;
    m_left = true;
    // Not inside the platform's event handling: the leave function closes
    // windows, which calls back into it.
    QTimer::singleShot(0, QCoreApplication::instance(), m_leave);
    return false;
}
