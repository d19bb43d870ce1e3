#pragma once

#include "cardport.h"
#include "cntrlpins.h"
#include "eepromtransfer.h"
#include "microwire.h"

#include <optional>
#include <string>

// A card's serial EEPROM for as long as this lives: the region the bridge's
// registers answer in, CNTRL's pins in it and the Microwire commands over
// them.
class CardEeprom final
{
public:
    explicit CardEeprom(CardSession &card);
    CardEeprom(const CardEeprom &) = delete;
    CardEeprom &operator=(const CardEeprom &) = delete;

    // None when the registers answer in neither region; unreachable() says why.
    CardPort *port() const { return m_bridge.port.get(); }
    const std::string &unreachable() const { return m_bridge.error; }

    // Every word, or why there are none: the registers answer nowhere, no
    // part answers, or an access failed.
    EepromContents read();
    // The words of image that differ from old, then every word read back.
    EepromWriteOutcome write(const EepromWords &old, const EepromWords &image);

private:
    BridgePort m_bridge;
    std::optional<CntrlPins> m_pins;
    std::optional<Microwire> m_wire;
};
