#pragma once

#include <array>
#include <csignal>

// While it lives, SIGINT, SIGTERM and SIGHUP only raise a flag, which the
// commands look at between words: a memory test stopped by Ctrl+C, or by
// the terminal going away, still puts the window's contents back. The
// previous handlers return with it.
class Interruption
{
public:
    Interruption();
    ~Interruption();
    Interruption(const Interruption &) = delete;
    Interruption &operator=(const Interruption &) = delete;

    static bool raised();

private:
    static constexpr std::array kSignals {SIGINT, SIGTERM, SIGHUP};
    std::array<struct sigaction, kSignals.size()> m_previous {};
};
