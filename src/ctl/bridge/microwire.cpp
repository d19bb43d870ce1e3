#include "microwire.h"

#include <cstdio>

using namespace plx9052;

namespace {

// A 93CS46 programs a word in at most 10 ms; the wait allows for a slow
// part and a slow path to it.
constexpr uint64_t kWriteReadyMs = 100;

} // namespace

Microwire::Microwire(EepromPins &pins, std::function<uint64_t()> nowMs)
    : m_pins(pins)
    , m_nowMs(std::move(nowMs))
{ }

bool Microwire::failed()
{
    m_reason = m_pins.reason();
    return false;
}

bool Microwire::clockBit(bool bit)
{
    if (!m_pins.drive(true, false, bit) || !m_pins.drive(true, true, bit))
        return failed();
    return true;
}

bool Microwire::deselect()
{
    if (!m_pins.drive(false, false, false))
        return failed();
    return true;
}

// Chip select raised, the start bit, the opcode and the address.
bool Microwire::command(uint8_t opcode, int address)
{
    if (!deselect() || !m_pins.drive(true, false, false))
        return failed();
    if (!clockBit(true))
        return false;
    for (int bit = 1; bit >= 0; --bit)
        if (!clockBit((opcode >> bit & 1) != 0))
            return false;
    for (int bit = eeprom::kAddressBits - 1; bit >= 0; --bit)
        if (!clockBit((address >> bit & 1) != 0))
            return false;
    return true;
}

std::optional<bool> Microwire::answers()
{
    if (!command(eeprom::kOpcodeRead, 0))
        return std::nullopt;
    const std::optional<bool> dummy = m_pins.dataOut();
    if (!dummy) {
        failed();
        return std::nullopt;
    }
    if (!deselect())
        return std::nullopt;
    return !*dummy;
}

std::optional<uint16_t> Microwire::read(int word)
{
    if (!command(eeprom::kOpcodeRead, word))
        return std::nullopt;
    uint16_t value = 0;
    for (int bit = 0; bit < 16; ++bit) {
        if (!clockBit(false))
            return std::nullopt;
        const std::optional<bool> out = m_pins.dataOut();
        if (!out) {
            failed();
            return std::nullopt;
        }
        value = static_cast<uint16_t>(value << 1 | (*out ? 1 : 0));
    }
    if (!deselect())
        return std::nullopt;
    return value;
}

bool Microwire::enableWrites()
{
    return command(eeprom::kOpcodeExtended, eeprom::kExtendedEnable << (eeprom::kAddressBits - 2))
        && deselect();
}

bool Microwire::disableWrites()
{
    return command(eeprom::kOpcodeExtended, eeprom::kExtendedDisable << (eeprom::kAddressBits - 2))
        && deselect();
}

bool Microwire::write(int word, uint16_t value)
{
    if (!command(eeprom::kOpcodeWrite, word))
        return false;
    for (int bit = 15; bit >= 0; --bit)
        if (!clockBit((value >> bit & 1) != 0))
            return false;
    // Chip select dropped starts the programming; raised again, data out
    // reads 0 while the part is busy and 1 once it is done.
    if (!deselect() || !m_pins.drive(true, false, false))
        return false;
    const uint64_t start = m_nowMs();
    for (;;) {
        const std::optional<bool> ready = m_pins.dataOut();
        if (!ready)
            return failed();
        if (*ready)
            break;
        if (m_nowMs() - start > kWriteReadyMs) {
            char which[16];
            std::snprintf(which, sizeof which, "%02X", word);
            m_reason = "the EEPROM stayed busy for more than " + std::to_string(kWriteReadyMs)
                + " ms after writing word " + which;
            deselect();
            return false;
        }
    }
    return deselect();
}
