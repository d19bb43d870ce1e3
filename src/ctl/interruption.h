#pragma once

#include <array>
#include <csignal>
#include <cstdint>

// While it lives, the signals that would end the process at once (Ctrl+C,
// Ctrl+\, the terminal going away, a timer, a CPU limit, a user's signal)
// only raise a flag, which the commands look at between words: a memory
// test stopped by any of them still puts the window's contents back. The
// previous handlers return with it. The flag is a byte in a pipe too, so
// that a wait sees a signal whenever it came.
class Interruption
{
public:
    Interruption();
    ~Interruption();
    Interruption(const Interruption &) = delete;
    Interruption &operator=(const Interruption &) = delete;

    static bool raised();
    // Waits milliseconds, or less when a signal comes, also one that came
    // just before the wait began. False when a signal ended it.
    static bool sleep(uint32_t milliseconds);

private:
    static constexpr std::array kSignals {
        SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU};
    std::array<struct sigaction, kSignals.size()> m_previous {};
};
