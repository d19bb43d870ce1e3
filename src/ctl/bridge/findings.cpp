#include "findings.h"

#include "bridgedecode.h"
#include "chip.h"
#include "controlregister.h"
#include "interruptregister.h"

using namespace plx9052;

namespace {

// Local space 1 is region 3, where the cards' RAM is read and written.
constexpr int kRamSpace = kRegisterRegion - kFirstLocalSpaceRegion;
constexpr int kRamBusBits = 16;

void localSpaceFindings(
    const LocalSpace &space, std::optional<uint64_t> region3Size, std::vector<Finding> &findings)
{
    if (!space.range.used) {
        findings.push_back({"local-space-1-unused",
            "local space 1 (region 3) has no range (LAS1RR is 0): the card has no region 3, "
            "so the window and tarnwellctl find nothing to read there"});
        return;
    }
    if (!space.range.contiguous)
        findings.push_back({"local-space-1-range",
            "local space 1's range mask (LAS1RR) is not one run of bits down from bit 27: "
            "region 3 answers at scattered addresses"});
    if (!space.base.enabled)
        findings.push_back({"local-space-1-disabled",
            "local space 1 (region 3) is disabled (LAS1BA bit 0 is 0): every read of region 3 "
            "gives FFFF and every write there is lost"});
    if (space.cycles.widthBits != kRamBusBits)
        findings.push_back({"local-space-1-width",
            "local space 1's local bus is "
                + (space.cycles.widthBits == 0
                        ? std::string("of the reserved width 3")
                        : std::to_string(space.cycles.widthBits) + " bits wide")
                + " (LAS1BRD bits 23:22), not 16: the 16-bit words of region 3 reach the "
                  "card's RAM in cycles it does not take, so they read and write wrong"});
    if (space.range.io)
        findings.push_back({"local-space-1-io",
            "local space 1 (region 3) is set as I/O space (LAS1RR bit 0): the cards' RAM is "
            "memory"});
    if (region3Size && space.range.size != *region3Size)
        findings.push_back({"local-space-1-size",
            "region 3 is " + sizeText(*region3Size) + " on the bus, but LAS1RR gives "
                + sizeText(space.range.size)
                + ": the region was sized before the range changed; it takes the new size "
                  "at the next reset"});
}

void interruptFindings(
    const Interrupts &interrupts, RegisterSource source, std::vector<Finding> &findings)
{
    if (!interrupts.pciEnabled) {
        findings.push_back({"pci-interrupt-disabled",
            "the PCI interrupt is disabled (INTCSR bit 6 is 0): the card does not interrupt "
            "the host until a driver or program enables it"});
    } else if (!interrupts.inputs[0].enabled && !interrupts.inputs[1].enabled) {
        findings.push_back({"local-interrupts-disabled",
            "neither local interrupt input is enabled (INTCSR bits 0 and 3 are 0): only the "
            "software interrupt reaches the host"});
    }
    if (source == RegisterSource::Image)
        return;
    for (int i = 0; i < 2; ++i) {
        const LocalInput &input = interrupts.inputs[i];
        const std::string pin = "LINTi" + std::to_string(i + 1);
        if (input.active && !input.enabled)
            findings.push_back({"lint" + std::to_string(i + 1) + "-active-disabled",
                pin
                    + " is active but disabled: the card asks for an interrupt that the bridge "
                      "does not pass on"});
    }
    const bool inputAsserts = (interrupts.inputs[0].enabled && interrupts.inputs[0].active)
        || (interrupts.inputs[1].enabled && interrupts.inputs[1].active);
    if (interrupts.pciEnabled && (interrupts.software || inputAsserts))
        findings.push_back({"interrupt-asserted",
            std::string("INTA# is asserted now (")
                + (interrupts.software ? "the software interrupt" : "an enabled input is active")
                + "): until it is cleared, the card interrupts the host again and again"});
}

} // namespace

std::vector<Finding> bridgeFindings(
    const BridgeRegisters &registers, RegisterSource source, std::optional<uint64_t> region3Size)
{
    std::vector<Finding> findings;
    const Control control = readControl(registers.at(CNTRL));
    if (source == RegisterSource::Chip && !control.eepromPresent)
        findings.push_back({"no-eeprom-loaded",
            "the registers were not loaded from a serial EEPROM (CNTRL bit 28 is 0: none is "
            "fitted, or it is blank): they hold the chip's defaults, so local space 1 is not "
            "set up (tarnwellctl eeprom read tells which)"});
    localSpaceFindings(localSpace(registers, kRamSpace),
        source == RegisterSource::Chip ? region3Size : std::nullopt, findings);
    interruptFindings(readInterrupts(registers.at(INTCSR)), source, findings);
    if (!control.memoryDecodes)
        findings.push_back({"registers-io-only",
            "region 0 does not decode the registers (CNTRL bits 13:12): they answer in region 1, "
            "the I/O copy, alone"});
    if (source == RegisterSource::Chip && control.inReset)
        findings.push_back({"local-bus-reset",
            "the local bus is held in reset (CNTRL bit 30 is 1): region 3 reads FFFF until it is "
            "cleared"});
    return findings;
}
