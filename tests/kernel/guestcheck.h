// What the programs that run inside the emulated machine share: one line per check and a verdict
// line on the console, which the driver scripts read, and an opened card.
#pragma once

#include "plx9052.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

class Report
{
public:
    // name starts the verdict line: "KERNELTEST PASS".
    explicit Report(std::string name)
        : m_name(std::move(name))
    { }

    void check(bool ok, const std::string &what)
    {
        std::printf("CHECK %s: %s\n", ok ? "ok" : "FAIL", what.c_str());
        if (ok)
            return;
        if (m_failures++ == 0)
            m_firstFailure = what;
    }

    void checkWord(uint16_t got, uint16_t expected, const std::string &what)
    {
        char values[48];
        std::snprintf(values, sizeof values, " = %04x (expected %04x)", got, expected);
        check(got == expected, what + values);
    }

    int verdict() const
    {
        if (m_failures == 0) {
            std::printf("%s PASS\n", m_name.c_str());
            return EXIT_SUCCESS;
        }
        std::printf(
            "%s FAIL: %d failed, first: %s\n", m_name.c_str(), m_failures, m_firstFailure.c_str());
        return EXIT_FAILURE;
    }

private:
    std::string m_name;
    int m_failures = 0;
    std::string m_firstFailure;
};

// One opened card; closes it when it goes out of scope.
class Card
{
public:
    Card(int32_t vendor, int32_t device, int32_t index)
    {
        if (PLX9052_Open(&m_handle, vendor, device, index, 0) == 0)
            m_handle = 0;
    }
    ~Card() { close(); }
    Card(Card &&other) noexcept
        : m_handle(std::exchange(other.m_handle, 0))
    { }
    Card(const Card &) = delete;
    Card &operator=(const Card &) = delete;
    Card &operator=(Card &&) = delete;

    bool isOpen() const { return m_handle != 0; }
    uint16_t read(int32_t region, int32_t offset) const
    {
        return static_cast<uint16_t>(PLX9052_ReadWord(m_handle, region, offset));
    }
    void write(int32_t region, int32_t offset, uint16_t value) const
    {
        PLX9052_WriteWord(m_handle, region, offset, value);
    }
    std::string takeError() const
    {
        const char *reason = PLX9052_TakeError(m_handle);
        return reason ? reason : "";
    }
    void close() { PLX9052_Close(std::exchange(m_handle, 0)); }

private:
    int32_t m_handle = 0;
};

// Six bytes that tell a model card apart, written as a station address, which the host puts at
// the start of its RAM.
using Mac = std::array<uint8_t, 6>;

inline bool parseMac(const char *text, Mac &mac)
{
    unsigned int b[6];
    if (std::sscanf(text, "%2x:%2x:%2x:%2x:%2x:%2x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6)
        return false;
    for (size_t i = 0; i < mac.size(); ++i)
        mac[i] = static_cast<uint8_t>(b[i]);
    return true;
}

// The little-endian word at an even offset of the address.
inline uint16_t macWord(const Mac &mac, size_t offset)
{
    return static_cast<uint16_t>(mac[offset] | mac[offset + 1] << 8);
}
