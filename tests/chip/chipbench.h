#pragma once

// A card on the model as the tests build it, and a host's driver of the
// serial EEPROM through CNTRL's four pins, one write per pin change.
#include "plx9052model.h"

#include <cstdint>
#include <optional>

namespace chipbench {

using namespace plx9052;

inline constexpr uint32_t kRamBytes = 256;
inline constexpr uint16_t kSubsystemVendor = 0x10B5;
inline constexpr uint16_t kSubsystem = 0x2905;

inline CardConfig card(EepromFitting fitting = EepromFitting::Fitted)
{
    CardConfig config;
    config.eeprom = defaultEepromImage(kSubsystemVendor, kSubsystem, kRamBytes);
    config.fitting = fitting;
    config.ram[1].resize(kRamBytes);
    for (uint32_t i = 0; i < kRamBytes; ++i)
        config.ram[1][i] = static_cast<uint8_t>(i ^ 0x5A);
    return config;
}

inline uint32_t readRegister(Chip &chip, uint32_t offset, int region = 0)
{
    uint32_t value = 0;
    chip.read(region, offset, 4, value);
    return value;
}

inline void writeRegister(Chip &chip, uint32_t offset, uint32_t value, int region = 0)
{
    chip.write(region, offset, 4, value);
}

inline void putImageRegister(EepromImage &image, uint32_t offset, uint32_t value)
{
    image[eeprom::registerHighWord(offset)] = static_cast<uint16_t>(value >> 16);
    image[eeprom::registerLowWord(offset)] = static_cast<uint16_t>(value);
}

class EepromDriver
{
public:
    explicit EepromDriver(Chip &chip, int region = 0)
        : m_chip(chip)
        , m_region(region)
    { }

    void pins(bool chipSelect, bool clock, bool dataIn)
    {
        const uint32_t others = readRegister(m_chip, CNTRL, m_region)
            & ~(cntrl::kEepromChipSelect | cntrl::kEepromClock | cntrl::kEepromDataIn
                | cntrl::kEepromDataOut | cntrl::kEepromPresent);
        writeRegister(m_chip, CNTRL,
            others | (chipSelect ? cntrl::kEepromChipSelect : 0) | (clock ? cntrl::kEepromClock : 0)
                | (dataIn ? cntrl::kEepromDataIn : 0),
            m_region);
    }
    bool dataOut() { return readRegister(m_chip, CNTRL, m_region) & cntrl::kEepromDataOut; }

    void clockBit(bool bit)
    {
        pins(true, false, bit);
        pins(true, true, bit);
    }
    void bits(uint32_t value, int count)
    {
        for (int bit = count - 1; bit >= 0; --bit)
            clockBit(value >> bit & 1u);
    }
    void deselect() { pins(false, false, false); }
    // Chip select raised, the start bit, the opcode and the address.
    void command(uint8_t opcode, int address)
    {
        deselect();
        pins(true, false, false);
        clockBit(true);
        bits(opcode, 2);
        bits(static_cast<uint32_t>(address), eeprom::kAddressBits);
    }
    void extended(uint8_t which)
    {
        command(eeprom::kOpcodeExtended, which << (eeprom::kAddressBits - 2));
        deselect();
    }
    // The word, or none when the dummy bit is not 0.
    std::optional<uint16_t> read(int address)
    {
        command(eeprom::kOpcodeRead, address);
        const bool dummy = dataOut();
        uint16_t word = 0;
        for (int bit = 0; bit < 16; ++bit) {
            clockBit(false);
            word = static_cast<uint16_t>(word << 1 | (dataOut() ? 1 : 0));
        }
        deselect();
        if (dummy)
            return std::nullopt;
        return word;
    }
    // Sends the write and starts its cycle; chip select is raised again so
    // that data out shows busy and ready.
    void write(int address, uint16_t word)
    {
        command(eeprom::kOpcodeWrite, address);
        bits(word, 16);
        deselect();
        pins(true, false, false);
    }

private:
    Chip &m_chip;
    int m_region;
};

} // namespace chipbench
