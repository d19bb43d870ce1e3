#pragma once

#include "chip.h"
#include "plx9052model.h"

#include <cstdint>
#include <map>
#include <string>

// How the simulated cards are built and what is wrong with them: the chip
// model's faults and EEPROM, the same on every card, and the library's own
// failures (an open or every access of one card).
struct SimConfig
{
    int count = 2;
    int failOpen = -1; // the card index whose open fails, or none
    int failAccess = -1; // the card index whose every read and write fails, or none
    int accessDelayUs = 0; // how long each read and write takes, as on a slow local bus
    uint8_t revision = plx9052::kRevision9052;
    plx9052::EepromFitting eeprom = plx9052::EepromFitting::Fitted;
    // Words of every card's EEPROM image set to other values, by word.
    std::map<int, uint16_t> eepromWords;
    plx9052::Faults faults;
};

// Reads the VORDA_SIM_* settings (docs/administration.md); unset or
// unreadable values keep the defaults.
SimConfig simConfigFromEnvironment();

// Simulated PLX 9052 cards, each a chip model: region 0 and region 1 are the
// chip's registers, region 3 (local space 1) 256 bytes of RAM, read and
// written as little-endian words at any byte offset. The RAM's contents are
// fixed at start and differ from card to card; writes last as long as the
// process. A read or write that fails (outside the card's regions, an
// unknown handle, the card whose accesses are to fail, a card that answers
// nothing) leaves its reason for takeError.
class SimCards
{
public:
    static constexpr int32_t kRamRegion = kRegisterRegion;
    static constexpr uint32_t kRamBytes = kLastOffset + 2;
    static constexpr uint16_t kSubsystemVendorId = 0x10B5;
    static constexpr uint16_t kSubsystemId = 0x9050;

    explicit SimCards(SimConfig config)
        : m_config(config)
    { }

    int16_t count(int32_t vendorId, int32_t deviceId) const;
    // The new handle, or 0 when there is no such card or its open is to fail.
    int32_t open(int32_t vendorId, int32_t deviceId, int32_t cardIndex);
    uint16_t read(int32_t handle, int32_t region, int32_t offset);
    void write(int32_t handle, int32_t region, int32_t offset, uint16_t value);
    // An access of width bytes at an offset that is a multiple of it.
    bool readRegion(int32_t handle, int32_t region, int32_t offset, int32_t width, uint32_t &value);
    bool writeRegion(int32_t handle, int32_t region, int32_t offset, int32_t width, uint32_t value);
    // 1 when the card's INTA# is asserted, else 0: a simulated card's
    // interrupt is its line, looked at, never waited for.
    int16_t interruptAsserted(int32_t handle);
    void close(int32_t handle);
    // The reason for the handle's latest failed access not yet taken, or nullptr;
    // valid until the next call.
    const char *takeError(int32_t handle);
    // The card's description as plx9052.h lays it out, or nullptr when the
    // count does not hold the card; valid until the next call.
    const char *describe(int32_t vendorId, int32_t deviceId, int32_t cardIndex);

private:
    static bool isPlx9052(int32_t vendorId, int32_t deviceId);
    plx9052::Chip &chipOf(int32_t cardIndex);
    // The open card's chip for an access, or nullptr with the reason left.
    plx9052::Chip *reachable(int32_t handle);
    // Leaves a reason unless width is 1, 2 or 4 and offset a multiple of it.
    bool alignedWidth(int32_t handle, int32_t offset, int32_t width);
    bool access(
        int32_t handle, bool write, int32_t region, int32_t offset, int width, uint32_t &value);

    SimConfig m_config;
    std::map<int32_t, plx9052::Chip> m_cards; // by card index, created at first use
    std::map<int32_t, int32_t> m_openCards; // handle to card index
    std::map<int32_t, std::string> m_errors; // by handle, until taken
    std::map<int32_t, bool> m_interruptCame; // by handle that looks for interrupts
    std::string m_taken;
    std::string m_description;
    int32_t m_lastHandle = 0x564F0000; // "VO": far from card numbers, never 0
};
