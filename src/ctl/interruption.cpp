#include "interruption.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_raised = 0;
int g_pipe[2] = {-1, -1};

extern "C" void raiseFlag(int)
{
    g_raised = 1;
    const int saved = errno;
    if (g_pipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    }
    errno = saved;
}

} // namespace

Interruption::Interruption()
{
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_pipe[0] = g_pipe[1] = -1;
    struct sigaction action
    {
    };
    action.sa_handler = raiseFlag;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait between two reads of watch ends at once.
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &action, &m_previous[i]);
}

Interruption::~Interruption()
{
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &m_previous[i], nullptr);
}

bool Interruption::raised()
{
    return g_raised != 0;
}

bool Interruption::sleep(uint32_t milliseconds)
{
    if (g_raised != 0)
        return false;
    if (g_pipe[0] < 0) {
        const timespec pause {static_cast<time_t>(milliseconds / 1000),
            static_cast<long>(milliseconds % 1000) * 1000000L};
        nanosleep(&pause, nullptr);
        return g_raised == 0;
    }
    pollfd signalled {g_pipe[0], POLLIN, 0};
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (g_raised == 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return true;
        if (::poll(&signalled, 1, static_cast<int>(left)) > 0)
            break;
    }
    return false;
}
