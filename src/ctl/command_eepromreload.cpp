#include "bridgecommands.h"

#include "bridgedecode.h"
#include "bridgeread.h"
#include "cardeeprom.h"
#include "findings.h"
#include "registerlines.h"

using namespace plx9052;

// CNTRL's reload bit, set and cleared again in its upper half: the chip
// loads its registers from the EEPROM as at a reset.
int runEepromReload(CardSession &card, Output &output)
{
    const CardEeprom eeprom(card);
    if (!eeprom.port()) {
        output.reasonOnce(eeprom.unreachable());
        return 1;
    }
    CardPort &port = *eeprom.port();
    constexpr uint32_t kUpper = CNTRL + 2;
    constexpr auto kReloadBit = static_cast<uint16_t>(cntrl::kReload >> 16);
    constexpr auto kReadOnly
        = static_cast<uint16_t>((cntrl::kEepromDataOut | cntrl::kEepromPresent) >> 16);
    const std::optional<uint16_t> upper = port.read16(kUpper);
    if (!upper || !port.write16(kUpper, static_cast<uint16_t>((*upper & ~kReadOnly) | kReloadBit))
        || !port.write16(kUpper, static_cast<uint16_t>(*upper & ~(kReadOnly | kReloadBit)))) {
        output.reasonOnce("reloading through CNTRL: " + port.reason());
        return 1;
    }
    const BridgeRead read = readBridge(port);
    if (!read.registers) {
        output.reasonOnce(read.error);
        return 1;
    }
    if (!output.json()) {
        output.print("reloaded the registers from the EEPROM:");
        output.print(localSpaceLine(localSpace(*read.registers, 1)));
    }
    printFindings(output, bridgeFindings(*read.registers, RegisterSource::Chip));
    return 0;
}
