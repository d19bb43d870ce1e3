#pragma once

#include "chip.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>

// A data bit of one word that always reads the same, whatever was written.
struct StuckBit
{
    int offset = -1; // the word's byte offset, or none
    int bit = 0;
    int level = 0;
};

// Two local-bus address lines (bits of the byte offset) shorted together:
// both carry the AND of the two, so words that differ in them alias.
struct ShortedLines
{
    int first = -1; // none when negative
    int second = -1;
};

struct SimConfig
{
    int count = 2;
    int failOpen = -1; // the card index whose open fails, or none
    int failAccess = -1; // the card index whose every read and write fails, or none
    StuckBit stuckBit;
    ShortedLines shortedLines;
    int accessDelayUs = 0; // how long each read and write takes, as on a slow local bus
};

// Reads VORDA_SIM_CARDS, VORDA_SIM_FAIL_OPEN, VORDA_SIM_FAIL_ACCESS,
// VORDA_SIM_STUCK_BIT ("offset:bit:level") and VORDA_SIM_SHORTED_LINES
// ("line:line") and VORDA_SIM_DELAY_US; unset or unreadable values keep the
// defaults.
SimConfig simConfigFromEnvironment();

// Simulated PLX 9052 cards: region 3 of each is 256 bytes of registers, read
// and written as little-endian words at any byte offset. Contents are fixed at
// start and differ from card to card; writes last as long as the process.
// A read or write that fails (outside the registers, an unknown handle, the
// card whose accesses are to fail) leaves its reason for takeError. The
// planted faults of the configuration are on every card's local bus.
class SimCards
{
public:
    static constexpr int32_t kRegion = kRegisterRegion;
    // Up to the last word's second byte.
    static constexpr int32_t kRegionBytes = kLastOffset + 2;

    explicit SimCards(SimConfig config)
        : m_config(config)
    { }

    int16_t count(int32_t vendorId, int32_t deviceId) const;
    // The new handle, or 0 when there is no such card or its open is to fail.
    int32_t open(int32_t vendorId, int32_t deviceId, int32_t cardIndex);
    uint16_t read(int32_t handle, int32_t region, int32_t offset);
    void write(int32_t handle, int32_t region, int32_t offset, uint16_t value);
    void close(int32_t handle);
    // The reason for the handle's latest failed access not yet taken, or nullptr;
    // valid until the next call.
    const char *takeError(int32_t handle);
    // The card's description as plx9052.h lays it out, or nullptr when the
    // count does not hold the card; valid until the next call.
    const char *describe(int32_t vendorId, int32_t deviceId, int32_t cardIndex);

private:
    using Registers = std::array<uint8_t, kRegionBytes>;

    static bool isPlx9052(int32_t vendorId, int32_t deviceId);
    // The registers that a handle's access at offset may touch, or nullptr.
    Registers *registersAt(int32_t handle, int32_t region, int32_t offset);
    Registers *reachable(int32_t handle, int32_t region, int32_t offset);
    Registers &registersOf(int32_t cardIndex);
    // The byte that a local-bus address reaches through the shorted lines.
    int cellOf(int offset) const;

    SimConfig m_config;
    std::map<int32_t, Registers> m_cards; // by card index, created at first open
    std::map<int32_t, int32_t> m_openCards; // handle to card index
    std::map<int32_t, std::string> m_errors; // by handle, until taken
    std::string m_taken;
    std::string m_description;
    int32_t m_lastHandle = 0x564F0000; // "VO": far from card numbers, never 0
};
