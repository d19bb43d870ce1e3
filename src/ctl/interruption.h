#pragma once

#include <array>
#include <csignal>
#include <cstdint>

// While it lives, SIGINT, SIGTERM and SIGHUP only raise a flag, which the
// commands look at between words: a memory test stopped by Ctrl+C, or by
// the terminal going away, still puts the window's contents back. The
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
    static constexpr std::array kSignals {SIGINT, SIGTERM, SIGHUP};
    std::array<struct sigaction, kSignals.size()> m_previous {};
};
