#include "serialeeprom.h"

namespace plx9052 {

namespace {

constexpr int kCommandBits = 2 + eeprom::kAddressBits;
constexpr int kDataBits = 16;

} // namespace

void SerialEeprom::deselect()
{
    m_phase = Phase::Idle;
    m_bits = 0;
    m_shift = 0;
}

void SerialEeprom::drive(bool chipSelect, bool clock, bool dataIn, uint64_t now)
{
    if (!chipSelect) {
        if (m_chipSelect && m_phase == Phase::WriteData && m_bits >= kDataBits)
            finishWrite(now);
        deselect();
        m_chipSelect = false;
        m_clock = clock;
        return;
    }
    m_chipSelect = true;
    const bool rising = clock && !m_clock;
    m_clock = clock;
    if (rising)
        clockIn(dataIn, now);
}

void SerialEeprom::clockIn(bool bit, uint64_t now)
{
    switch (m_phase) {
    case Phase::Idle:
        // Zeros before the start bit are no command; a busy part takes none.
        if (bit && !busy(now)) {
            m_phase = Phase::Command;
            m_bits = 0;
            m_shift = 0;
            m_showsStatus = false;
        }
        return;
    case Phase::Command:
        m_shift = m_shift << 1 | (bit ? 1u : 0u);
        if (++m_bits == kCommandBits)
            decode();
        return;
    case Phase::ReadOut:
        if (++m_outBit == kDataBits) {
            // A read goes on to the next word while the clock runs.
            m_address = (m_address + 1) % eeprom::kWords;
            m_outWord = m_words[m_address];
            m_outBit = 0;
        }
        return;
    case Phase::WriteData:
        if (m_bits < kDataBits)
            m_shift = m_shift << 1 | (bit ? 1u : 0u);
        ++m_bits;
        return;
    case Phase::Done:
        return;
    }
}

void SerialEeprom::decode()
{
    m_opcode = static_cast<uint8_t>(m_shift >> eeprom::kAddressBits);
    m_address = static_cast<int>(m_shift & (eeprom::kWords - 1));
    m_bits = 0;
    m_shift = 0;
    m_writeAll = false;
    switch (m_opcode) {
    case eeprom::kOpcodeRead:
        m_outWord = m_words[m_address];
        m_outBit = -1;
        m_phase = Phase::ReadOut;
        return;
    case eeprom::kOpcodeWrite:
        m_phase = Phase::WriteData;
        return;
    case eeprom::kOpcodeErase:
        // Takes effect when chip select drops, as a write of all ones.
        m_phase = Phase::WriteData;
        m_shift = 0xFFFF;
        m_bits = kDataBits;
        return;
    default:
        break;
    }
    switch (m_address >> (eeprom::kAddressBits - 2)) {
    case eeprom::kExtendedEnable:
        m_writeEnabled = true;
        m_phase = Phase::Done;
        return;
    case eeprom::kExtendedDisable:
        m_writeEnabled = false;
        m_phase = Phase::Done;
        return;
    case eeprom::kExtendedWriteAll:
        m_writeAll = true;
        m_phase = Phase::WriteData;
        return;
    case eeprom::kExtendedEraseAll:
        m_writeAll = true;
        m_phase = Phase::WriteData;
        m_shift = 0xFFFF;
        m_bits = kDataBits;
        return;
    }
}

void SerialEeprom::finishWrite(uint64_t now)
{
    if (!m_writeEnabled)
        return;
    const auto word = static_cast<uint16_t>(m_shift);
    if (m_writeAll)
        m_words.fill(word);
    else
        m_words[m_address] = word;
    m_busyUntil = now + m_writeNs;
    m_showsStatus = true;
}

bool SerialEeprom::dataOut(uint64_t now) const
{
    if (!m_chipSelect)
        return true;
    if (m_phase == Phase::ReadOut)
        return m_outBit >= 0 && (m_outWord >> (kDataBits - 1 - m_outBit) & 1u);
    if (m_showsStatus && m_phase == Phase::Idle)
        return !busy(now);
    return true;
}

} // namespace plx9052
