#pragma once

#include "failurecodes.h"

#include <cstdint>

// One BAR of an open card, reached by accesses of 1, 2 or 4 bytes. The card
// checks every access against length() before it calls read or write, so
// that none leaves the BAR.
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

    // width is 1, 2 or 4 and offset + width <= length(); the value is in the
    // low width bytes. Both give 0, or the errno (or one of the codes of
    // failurecodes.h) of an access that failed; a read that fails leaves
    // value alone.
    virtual int read(uint64_t offset, int width, uint32_t &value) = 0;
    virtual int write(uint64_t offset, int width, uint32_t value) = 0;

private:
    uint64_t m_length;
};
