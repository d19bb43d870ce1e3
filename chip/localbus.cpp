#include "localbus.h"

namespace plx9052 {

namespace {

constexpr uint8_t kFloating = 0xFF;

bool deadLane(uint32_t offset, const Faults &faults)
{
    return faults.deadByteLane && static_cast<int>(offset & 3) == *faults.deadByteLane;
}

// The stuck bits of the byte at offset: those set, and those to apply.
void stuckBitsOf(uint32_t offset, const Faults &faults, uint8_t &mask, uint8_t &levels)
{
    mask = 0;
    levels = 0;
    for (const StuckBit &stuck : faults.stuckBits) {
        int bit = 0;
        if (stuck.offset) {
            // A bit of the 16-bit word at the offset.
            const uint32_t byte = *stuck.offset + static_cast<uint32_t>(stuck.bit / 8);
            if (byte != offset)
                continue;
            bit = stuck.bit % 8;
        } else {
            // A data line of the 32-bit local bus: its byte lane, every access.
            if (static_cast<uint32_t>(stuck.bit / 8) != (offset & 3))
                continue;
            bit = stuck.bit % 8;
        }
        mask |= static_cast<uint8_t>(1u << bit);
        if (stuck.level)
            levels |= static_cast<uint8_t>(1u << bit);
    }
}

} // namespace

bool LocalBus::cellOf(uint32_t offset, const Faults &faults, std::size_t &cell) const
{
    if (faults.noRam || m_ram.empty())
        return false;
    uint32_t address = offset;
    const uint32_t shorted = faults.shortedLines;
    if (shorted != 0 && (address & shorted) != shorted)
        address &= ~shorted;
    address &= ~faults.linesStuckLow;
    address |= faults.linesStuckHigh;
    cell = address % m_ram.size();
    return true;
}

uint8_t LocalBus::read(uint32_t offset, const Faults &faults) const
{
    std::size_t cell = 0;
    if (deadLane(offset, faults) || !cellOf(offset, faults, cell))
        return kFloating;
    uint8_t mask = 0;
    uint8_t levels = 0;
    stuckBitsOf(offset, faults, mask, levels);
    return static_cast<uint8_t>((m_ram[cell] & ~mask) | levels);
}

void LocalBus::write(uint32_t offset, uint8_t value, const Faults &faults)
{
    std::size_t cell = 0;
    if (deadLane(offset, faults) || !cellOf(offset, faults, cell))
        return;
    m_ram[cell] = value;
}

} // namespace plx9052
