#pragma once

#include "plx9052model.h"

#include <cstdint>

namespace plx9052 {

// A 93CS46-type serial EEPROM on the chip's four EEPROM pins: 64 words of
// 16 bits, written only between EWEN and EWDS, each write or erase wiping
// the word before it programs it, and busy for a while after. Its data out
// reads high when the part drives nothing, as on a pulled-up line.
class SerialEeprom
{
public:
    SerialEeprom(const EepromImage &words, uint64_t writeNs)
        : m_words(words)
        , m_writeNs(writeNs)
    { }

    // The pins as the chip drives them at time now; the clock acts on its
    // rising edge, chip select low ends any command.
    void drive(bool chipSelect, bool clock, bool dataIn, uint64_t now);
    bool dataOut(uint64_t now) const;

    const EepromImage &words() const { return m_words; }

private:
    enum class Phase { Idle, Command, ReadOut, WriteData, Done };

    // The interface starts afresh, as after chip select dropped.
    void deselect();
    void clockIn(bool bit, uint64_t now);
    void decode();
    void finishWrite(uint64_t now);
    bool busy(uint64_t now) const { return now < m_busyUntil; }

    EepromImage m_words;
    uint64_t m_writeNs;
    bool m_chipSelect = false;
    bool m_clock = false;
    Phase m_phase = Phase::Idle;
    uint32_t m_shift = 0; // bits taken since the start bit
    int m_bits = 0;
    uint8_t m_opcode = 0;
    int m_address = 0;
    uint16_t m_outWord = 0;
    int m_outBit = -1; // -1: the dummy 0
    bool m_writeEnabled = false;
    bool m_writeAll = false;
    uint64_t m_busyUntil = 0;
    bool m_showsStatus = false; // after a write began, until the next start bit
};

} // namespace plx9052
