#pragma once

#include "bar.h"

// A BAR of an open card whose resource file could not be opened (the user
// may lack the right to it): every access fails with the open's errno.
class UnopenedBar : public Bar
{
public:
    UnopenedBar(uint64_t length, int openError)
        : Bar(length)
        , m_openError(openError)
    { }

    int read(uint64_t, int, uint32_t &) override { return m_openError; }
    int write(uint64_t, int, uint32_t) override { return m_openError; }

private:
    int m_openError;
};
