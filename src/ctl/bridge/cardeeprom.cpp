#include "cardeeprom.h"

#include "bridgefiles.h"

CardEeprom::CardEeprom(CardSession &card)
    : m_bridge(openBridgePort(card))
{
    if (!m_bridge.port)
        return;
    m_pins.emplace(*m_bridge.port);
    m_wire.emplace(*m_pins, steadyMilliseconds);
}

EepromContents CardEeprom::read()
{
    if (!m_wire) {
        EepromContents contents;
        contents.error = m_bridge.error;
        return contents;
    }
    return readEeprom(*m_wire);
}

EepromWriteOutcome CardEeprom::write(const EepromWords &old, const EepromWords &image)
{
    if (!m_wire) {
        EepromWriteOutcome outcome;
        outcome.error = m_bridge.error;
        return outcome;
    }
    return writeEeprom(*m_wire, old, image);
}
