#pragma once

#include "chipfaults.h"
#include "plx9052registers.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace plx9052 {

enum class RegionKind { None, Memory, Io };

struct RegionInfo
{
    RegionKind kind = RegionKind::None;
    uint32_t size = 0; // bytes; 0 when the chip has no such region
};

// The PCI configuration header's identity, as the chip shows it now.
struct PciIdentity
{
    uint16_t vendorId = 0;
    uint16_t deviceId = 0;
    uint8_t revision = 0;
    uint32_t classCode = 0; // base class, subclass, programming interface
    uint16_t subsystemVendorId = 0;
    uint16_t subsystemId = 0;
    uint8_t interruptPin = 0; // 1 = INTA#
};

using EepromImage = std::array<uint16_t, eeprom::kWords>;

// A card built on the bridge: its serial EEPROM, the RAM behind each local
// space (its size the vector's; empty: none) and its faults.
struct CardConfig
{
    uint8_t revision = kRevision9052;
    EepromImage eeprom {};
    EepromFitting fitting = EepromFitting::Fitted;
    std::array<std::vector<uint8_t>, kLocalSpaces> ram;
    Faults faults;
    // How long the EEPROM stays busy after a write or an erase.
    uint64_t eepromWriteNs = 2'000'000;
    // How far each bus access moves the model's clock; the owner may also
    // move it with advance().
    uint64_t accessNs = 0;
};

// One PLX PCI 9052 (or 9050) with its EEPROM, its local bus and its
// interrupt line. Not thread-safe: its owner runs one call at a time.
// Time is the model's own clock, moved by advance() and by each access, so
// that the EEPROM's busy time is the same on every run.
class Chip
{
public:
    explicit Chip(CardConfig config);
    ~Chip();
    Chip(const Chip &) = delete;
    Chip &operator=(const Chip &) = delete;

    PciIdentity identity() const;
    // Region 0-5 as the chip decodes it now: 0 the registers in memory, 1 in
    // I/O (as CNTRL's decode select leaves them), 2-5 local spaces 0-3 as
    // their range registers size them. Kind None for any other index.
    RegionInfo region(int index) const;

    // An access of 1, 2 or 4 bytes, little-endian, at any offset inside the
    // region. False when nothing answers (no such region, outside it, a
    // space its base register disables, a card that stopped answering): a
    // read then gives all ones and a write changes nothing.
    bool read(int region, uint64_t offset, int width, uint32_t &value);
    bool write(int region, uint64_t offset, int width, uint32_t value);

    // INTA#: true while asserted. The listener hears each change.
    bool interruptAsserted() const;
    void setInterruptListener(std::function<void(bool asserted)> listener);

    // The level of the LINTi1 (pin 1) or LINTi2 (pin 2) input.
    void setLocalInterrupt(int pin, bool high);

    // PCI reset (RST#): the EEPROM's state and the interrupt latches start
    // afresh and the registers are loaded from the EEPROM.
    void pciReset();
    void advance(uint64_t nanoseconds);

    const Faults &faults() const;
    // Takes effect at once; the interrupt listener hears what it changes.
    void setFaults(Faults faults);
    // The EEPROM's words as the part holds them now.
    EepromImage eepromContents() const;
    // A local space's RAM as it holds it now, faults aside.
    const std::vector<uint8_t> &ram(int space) const;

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

// The image of a card whose local space 1 is ramBytes (a power of two, at
// least 16) of memory, enabled, the others left out; subsystem as given.
EepromImage defaultEepromImage(uint16_t subsystemVendorId, uint16_t subsystemId, uint32_t ramBytes);

} // namespace plx9052
