#pragma once

#include <QAbstractNativeEventFilter>

#include <functional>

class QWidget;

// Another X client can destroy the window under the program (xdotool
// windowclose, a session manager's XDestroyWindow). Qt's X platform takes no
// notice: the program would run on with no window and the cards open. This
// watches for the window's DestroyNotify and then runs the given leave
// function, after the event, from the event loop. Other platforms give it no
// X events, so it does nothing there.
// Installed on the application while an instance lives.
class DestroyedWindow : public QAbstractNativeEventFilter
{
public:
    DestroyedWindow(const QWidget &window, std::function<void()> leave);
    ~DestroyedWindow() override;

    DestroyedWindow(const DestroyedWindow &) = delete;
    DestroyedWindow &operator=(const DestroyedWindow &) = delete;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    const QWidget &m_window;
    std::function<void()> m_leave;
    bool m_left = false;
};
