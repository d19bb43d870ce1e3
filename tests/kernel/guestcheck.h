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

// The TPCI200 IndustryPack carrier, which stands in for the tool's cards: its bridge a PLX 9030,
// BAR 3 its local space 1, the first IP module's I/O, ID and INT spaces (an IP-Octal: SCC2698
// registers, an ID PROM that starts "IPAC", one byte per word).
constexpr int32_t carrierVendor = 0x1498;
constexpr int32_t carrierDevice = 0x30C8;
constexpr int32_t carrierRegion = 3;

// Region 3 reads the module's ID PROM.
inline bool carrierIdentityRead(const Card &carrier)
{
    constexpr int32_t idPromOffset = 0x80;
    const char signature[] = "IPAC";
    for (int32_t i = 0; i < 4; ++i)
        if (carrier.read(carrierRegion, idPromOffset + 2 * i)
            != static_cast<uint16_t>(signature[i]))
            return false;
    return true;
}

// Region 3 takes channel a's mode register 1 and gives it back; command 0x10 points back at it.
inline bool carrierRegisterWrittenBack(const Card &carrier)
{
    constexpr int32_t modeRegisterOffset = 0x00;
    constexpr int32_t commandOffset = 0x04;
    constexpr uint16_t resetModePointer = 0x10;
    for (uint16_t value : {uint16_t(0x5A), uint16_t(0xA5)}) {
        carrier.write(carrierRegion, commandOffset, resetModePointer);
        carrier.write(carrierRegion, modeRegisterOffset, value);
        carrier.write(carrierRegion, commandOffset, resetModePointer);
        if (carrier.read(carrierRegion, modeRegisterOffset) != value)
            return false;
    }
    return true;
}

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
