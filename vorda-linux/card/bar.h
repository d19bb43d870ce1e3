#pragma once

#include "failurecodes.h"

#include <cstdint>

// One BAR of an open card, reached by 16-bit words. The card checks every
// offset against length() before it calls read or write, so that no access
// leaves the BAR.
class Bar
{
public:
    explicit Bar(uint64_t length)
        : m_length(length)
    { }
    virtual ~Bar() = default;
    Bar(const Bar &) = delete;
    Bar &operator=(const Bar &) = delete;

    uint64_t length() const { return m_length; }

    // offset + 2 <= length(). Both give 0, or the errno (or one of the codes
    // of failurecodes.h) of an access that failed; a read that fails leaves
    // word alone.
    virtual int read(uint64_t offset, uint16_t &word) = 0;
    virtual int write(uint64_t offset, uint16_t value) = 0;

private:
    uint64_t m_length;
};
