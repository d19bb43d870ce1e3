// What the server needs of the card it serves: its PCI identity, its BARs, word accesses to
// them, its interrupt line and its reset.
#pragma once

#include <array>
#include <cstdint>

namespace cardserver {

struct PciIdentity
{
    uint16_t vendor = 0;
    uint16_t device = 0;
    uint8_t revision = 0;
    uint32_t classCode = 0; // base class, subclass, programming interface
    uint16_t subsystemVendor = 0;
    uint16_t subsystemDevice = 0;
    uint8_t interruptPin = 0; // 1 for INTA#, 0 for none
};

// A BAR as the card decodes it; size 0 is a BAR the card does not have. Sizes are powers of two.
struct Bar
{
    uint64_t size = 0;
    bool io = false;
    bool prefetchable = false;
};
using Bars = std::array<Bar, 6>;

class Card
{
public:
    virtual ~Card() = default;
    virtual PciIdentity identity() const = 0;
    virtual Bars bars() const = 0;
    // An access of WIDTH bytes (1, 2 or 4), naturally aligned, inside BAR.
    virtual uint32_t read(int bar, uint64_t offset, unsigned width) = 0;
    virtual void write(int bar, uint64_t offset, unsigned width, uint32_t value) = 0;
    virtual bool interruptAsserted() const = 0;
    virtual void reset() = 0;
};

} // namespace cardserver
