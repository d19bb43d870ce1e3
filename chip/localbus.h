#pragma once

#include "chipfaults.h"

#include <cstdint>
#include <vector>

namespace plx9052 {

// The RAM behind one local space and the faults between it and the chip.
// Offsets are from the space's start; a RAM smaller than the space answers
// again above its size, as its address lines end there.
class LocalBus
{
public:
    explicit LocalBus(std::vector<uint8_t> ram)
        : m_ram(std::move(ram))
    { }

    uint8_t read(uint32_t offset, const Faults &faults) const;
    void write(uint32_t offset, uint8_t value, const Faults &faults);

    const std::vector<uint8_t> &ram() const { return m_ram; }

private:
    // The cell an offset reaches through the address faults, or none.
    bool cellOf(uint32_t offset, const Faults &faults, std::size_t &cell) const;

    std::vector<uint8_t> m_ram;
};

} // namespace plx9052
