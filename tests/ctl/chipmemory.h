#pragma once

#include "plx9052model.h"
#include "wordaccess.h"

#include <cstdint>
#include <optional>
#include <string>

// Region 3 (local space 1) of the chip model, reached as a card's library
// reaches a mapped BAR: a word that nothing answers reads all ones and is
// no failure, as on the bus; byte writes through the byte enables.
class ChipMemory final : public WordAccess
{
public:
    static constexpr int kRegion = 3;

    explicit ChipMemory(plx9052::Chip &chip)
        : m_chip(chip)
    { }

    std::optional<uint16_t> read(uint64_t offset) override { return readRegion(kRegion, offset); }
    bool write(uint64_t offset, uint16_t value) override
    {
        m_chip.write(kRegion, offset, 2, value);
        return true;
    }
    std::optional<bool> writeByte(uint64_t offset, uint8_t value) override
    {
        m_chip.write(kRegion, offset, 1, value);
        return true;
    }
    std::string reason() const override { return "the model tells no failure"; }

    uint16_t readRegion(int region, uint64_t offset)
    {
        uint32_t value = 0;
        m_chip.read(region, offset, 2, value);
        return static_cast<uint16_t>(value);
    }

private:
    plx9052::Chip &m_chip;
};
