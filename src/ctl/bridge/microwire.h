#pragma once

#include "eepromimage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The four pins of the serial EEPROM as CNTRL drives and reads them: a
// write of chip select, clock and data in, and a read of data out. Nothing
// when the access failed.
class EepromPins
{
public:
    virtual ~EepromPins() = default;
    virtual bool drive(bool chipSelect, bool clock, bool dataIn) = 0;
    virtual std::optional<bool> dataOut() = 0;
    // The reason for the latest failed access.
    virtual std::string reason() const = 0;
};

// The Microwire commands of a 93CS46-type part: 64 words of 16 bits.
class Microwire
{
public:
    // now: milliseconds on a steady clock, for the wait after each write.
    Microwire(EepromPins &pins, std::function<uint64_t()> nowMs);

    // The part answers a read with a 0 before the data; a 1 there means no
    // part is fitted. Nothing, with reason() set, when an access failed.
    std::optional<bool> answers();
    std::optional<uint16_t> read(int word);
    // Write-enabled for the writes between, write-disabled after.
    bool enableWrites();
    bool disableWrites();
    // The word written, waited for until the part is ready again.
    bool write(int word, uint16_t value);

    std::string reason() const { return m_reason; }

private:
    bool command(uint8_t opcode, int address);
    bool clockBit(bool bit);
    bool deselect();
    bool failed();

    EepromPins &m_pins;
    std::function<uint64_t()> m_nowMs;
    std::string m_reason;
};
