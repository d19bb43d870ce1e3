#pragma once

#include "microwire.h"
#include "registerport.h"

// The EEPROM's pins in CNTRL's upper half, driven by 16-bit writes of it
// that keep its other bits as they were read and never set the reload or
// reset bits. Each write is read back at once, so that it reaches the chip
// before the next and the part sees every clock. An upper half that reads
// FFFF is a card that answers nothing (the reset and reload bits never read
// back set together with every other), not the EEPROM's data.
class CntrlPins final : public EepromPins
{
public:
    explicit CntrlPins(RegisterPort &port)
        : m_port(port)
    { }

    bool drive(bool chipSelect, bool clock, bool dataIn) override;
    std::optional<bool> dataOut() override;
    std::string reason() const override { return m_reason.empty() ? m_port.reason() : m_reason; }

private:
    std::optional<uint16_t> upperHalf();

    RegisterPort &m_port;
    std::string m_reason;
    std::optional<uint16_t> m_kept; // the upper half's other bits
};
