#include "bridgesummary.h"

#include "apiregisterport.h"
#include "bridgedecode.h"
#include "controlregister.h"

using namespace plx9052;

std::string bridgeSummary(CardApi &cards, int32_t handle)
{
    uint32_t probe = 0;
    if (cards.PLX9052_ReadRegion(handle, 0, CNTRL, 4, &probe) == CardApi::kAbsent)
        return {};
    std::string why;
    for (const int32_t region : {0, 1}) {
        ApiRegisterPort port(cards, handle, region);
        BridgeRegisters registers;
        bool read = true;
        for (const uint32_t offset : {CNTRL, lasRange(1), lasBase(1), lasDescriptor(1)}) {
            const std::optional<uint32_t> value = port.read32(offset);
            if (!value || (offset == CNTRL && *value == 0xFFFFFFFF)) {
                why = value ? "its registers read FFFFFFFF" : port.reason();
                read = false;
                break;
            }
            registers.set(offset, *value);
        }
        if (!read)
            continue;
        const LocalSpace space = localSpace(registers, 1);
        std::string line;
        if (!space.range.used)
            line = "local space 1 not set up (LAS1RR is 0)";
        else
            line = std::string(
                       space.base.enabled ? "local space 1 enabled" : "local space 1 DISABLED")
                + ", "
                + (space.cycles.widthBits == 0
                        ? std::string("reserved bus width")
                        : std::to_string(space.cycles.widthBits) + "-bit bus");
        return line
            + (readControl(registers.at(CNTRL)).eepromPresent
                    ? "; EEPROM present"
                    : "; no EEPROM loaded, registers at the chip's defaults");
    }
    return "bridge registers not read: " + why;
}
