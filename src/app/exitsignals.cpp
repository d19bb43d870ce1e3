#include "exitsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kLeaveSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t g_writeEnd = -1;

void onSignal(int number)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pipe already holds a wake-up; nothing more is needed.
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &byte, 1);
    errno = savedErrno;
}

void setAction(int number, void (*handler)(int))
{
    struct sigaction action
    {
    };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(number, &action, nullptr);
}

} // namespace

ExitSignals::ExitSignals(std::function<void()> leave, QObject *parent)
    : QObject(parent)
    , m_leave(std::move(leave))
{
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "tarnwell: signals keep their default actions: no pipe: %s\n",
            std::strerror(errno));
        return;
    }
    g_writeEnd = m_pipe[1];
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ExitSignals::readSignal);
    for (const int number : kLeaveSignals)
        setAction(number, onSignal);
    setAction(SIGPIPE, SIG_IGN);
}

ExitSignals::~ExitSignals()
{
    if (!m_notifier)
        return;
    for (const int number : kLeaveSignals)
        setAction(number, SIG_DFL);
    setAction(SIGPIPE, SIG_DFL);
    g_writeEnd = -1;
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

void ExitSignals::readSignal()
{
    unsigned char bytes[16];
    bool received = false;
    while (::read(m_pipe[0], bytes, sizeof bytes) > 0)
        received = true;
    if (received && m_leave)
        m_leave();
}
