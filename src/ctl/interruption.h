#pragma once

#include <csignal>

// While it lives, SIGINT and SIGTERM only raise a flag, which the commands
// look at between words: a memory test stopped by Ctrl+C still puts the
// window's contents back. The previous handlers return with it.
class Interruption
{
public:
    Interruption();
    ~Interruption();
    Interruption(const Interruption &) = delete;
    Interruption &operator=(const Interruption &) = delete;

    static bool raised();

private:
    struct sigaction m_previousInt
    {
    };
    struct sigaction m_previousTerm
    {
    };
};
