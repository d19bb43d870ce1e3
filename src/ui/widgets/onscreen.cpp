#include "onscreen.h"

#include "screenplacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

QScreen *screenFor(const QRect &design)
{
    QScreen *screen = QGuiApplication::screenAt(design.center());
    return screen ? screen : QGuiApplication::primaryScreen();
}

void place(QWidget &window, const QRect &client, const QMargins &frame, QScreen *screen)
{
    if (!screen)
        return;
    const QPoint topLeft = placeOnScreen(client, frame, screen->availableGeometry());
    if (topLeft != window.geometry().topLeft() || !window.isVisible())
        window.setGeometry(QRect(topLeft, client.size()));
}

// Waits for the first exposure of the window, when the frame is known.
class FramePlacer : public QObject
{
public:
    FramePlacer(QWidget &window)
        : QObject(&window)
        , m_window(window)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_window && event->type() == QEvent::Show && m_window.windowHandle())
            m_window.windowHandle()->installEventFilter(this);
        else if (watched == m_window.windowHandle() && event->type() == QEvent::Expose
            && m_window.windowHandle()->isExposed()) {
            m_window.windowHandle()->removeEventFilter(this);
            m_window.removeEventFilter(this);
            QWindow *handle = m_window.windowHandle();
            place(m_window, m_window.geometry(), handle->frameMargins(), handle->screen());
        }
        return false;
    }

private:
    QWidget &m_window;
};

} // namespace

void keepOnScreen(QWidget &window, const QRect &design)
{
    place(window, design, QMargins(), screenFor(design));
    new FramePlacer(window);
}
