#include "chipcard.h"

namespace cardserver {

ChipCard::ChipCard(plx9052::CardConfig config)
    : m_wallClock(config.accessNs == 0)
    , m_chip(std::move(config))
    , m_last(std::chrono::steady_clock::now())
{ }

PciIdentity ChipCard::identity() const
{
    const plx9052::PciIdentity chip = m_chip.identity();
    // A pin past INTD# (as a garbled EEPROM gives) names no line: served as none, since QEMU
    // refuses a device that claims one.
    const uint8_t pin = chip.interruptPin <= 4 ? chip.interruptPin : 0;
    return {chip.vendorId, chip.deviceId, chip.revision, chip.classCode, chip.subsystemVendorId,
        chip.subsystemId, pin};
}

Bars ChipCard::bars() const
{
    Bars bars;
    for (int i = 0; i < plx9052::kRegions; ++i) {
        const plx9052::RegionInfo region = m_chip.region(i);
        if (region.kind != plx9052::RegionKind::None)
            bars[size_t(i)] = {region.size, region.kind == plx9052::RegionKind::Io, false};
    }
    return bars;
}

uint32_t ChipCard::read(int bar, uint64_t offset, unsigned width)
{
    catchUp();
    uint32_t value = 0;
    if (!m_chip.read(bar, offset, int(width), value))
        value = width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
    return value;
}

void ChipCard::write(int bar, uint64_t offset, unsigned width, uint32_t value)
{
    catchUp();
    m_chip.write(bar, offset, int(width), value);
}

bool ChipCard::interruptAsserted() const
{
    return m_chip.interruptAsserted();
}

void ChipCard::reset()
{
    catchUp();
    m_chip.pciReset();
}

void ChipCard::catchUp()
{
    // A clock set per access keeps what happens after N accesses the same however busy the
    // host is: the wall clock would not move with it.
    if (!m_wallClock)
        return;
    const auto now = std::chrono::steady_clock::now();
    m_chip.advance(
        uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(now - m_last).count()));
    m_last = now;
}

} // namespace cardserver
