#include "lastresortclose.h"

#include "shutdown.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

std::atomic<LastResortClose *> g_armed = nullptr;
QtMessageHandler g_previousHandler = nullptr;

void atProcessExit()
{
    if (LastResortClose *armed = g_armed.load())
        armed->run();
}

// The warnings Qt's Wayland platform gives just before its _exit(1).
bool isWaylandConnectionLoss(const QString &message)
{
    return message.startsWith(QLatin1String("The Wayland connection broke"))
        || message.startsWith(QLatin1String("The Wayland connection experienced a fatal error"));
}

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    if (type == QtWarningMsg && isWaylandConnectionLoss(message)) {
        if (LastResortClose *armed = g_armed.load())
            armed->run();
    }
}

} // namespace

LastResortClose::LastResortClose(
    CardApi &cards, const CardTable &table, std::function<bool()> closed)
    : m_cards(cards)
    , m_table(table)
    , m_closed(std::move(closed))
{
    // Registered once, after the card library's first calls, so that it runs
    // before the library's own exit-time clean-up.
    static const bool registered = std::atexit(atProcessExit) == 0;
    if (registered)
        g_armed = this;
    g_previousHandler = qInstallMessageHandler(onMessage);
}

LastResortClose::~LastResortClose()
{
    qInstallMessageHandler(g_previousHandler);
    LastResortClose *self = this;
    g_armed.compare_exchange_strong(self, nullptr);
}

void LastResortClose::run() noexcept
{
    int state = Armed;
    if (!m_state.compare_exchange_strong(state, Closing)) {
        // Another thread closes: wait for it, or the process ends mid-close.
        while (state == Closing) {
            m_state.wait(Closing);
            state = m_state.load();
        }
        return;
    }
    if (!m_closed()) {
        try {
            CloseAllCards(m_cards, m_table);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "tarnwell: closing the cards at exit failed: %s\n", error.what());
        } catch (...) {
            std::fprintf(stderr, "tarnwell: closing the cards at exit failed\n");
        }
    }
    m_state = Done;
    m_state.notify_all();
}
