#include "interruptregister.h"

using namespace plx9052;

namespace {

struct InputBits
{
    uint32_t enable, activeHigh, status, edge;
};

constexpr InputBits kInputBits[2] = {
    {intcsr::kLint1Enable, intcsr::kLint1ActiveHigh, intcsr::kLint1Status, intcsr::kLint1Edge},
    {intcsr::kLint2Enable, intcsr::kLint2ActiveHigh, intcsr::kLint2Status, intcsr::kLint2Edge},
};

RegisterField flag(std::string name, bool set, std::string on, std::string off)
{
    return {std::move(name), set ? 1u : 0u, set ? std::move(on) : std::move(off)};
}

} // namespace

Interrupts readInterrupts(uint32_t value)
{
    Interrupts interrupts;
    for (int i = 0; i < 2; ++i) {
        const InputBits &bits = kInputBits[i];
        interrupts.inputs[i] = {(value & bits.enable) != 0, (value & bits.activeHigh) != 0,
            (value & bits.status) != 0, (value & bits.edge) != 0};
    }
    interrupts.pciEnabled = (value & intcsr::kPciEnable) != 0;
    interrupts.software = (value & intcsr::kSoftware) != 0;
    interrupts.isaMode = (value & intcsr::kIsaMode) != 0;
    return interrupts;
}

DecodedRegister decodeInterrupts(const std::string &name, uint32_t offset, uint32_t value)
{
    const Interrupts interrupts = readInterrupts(value);
    DecodedRegister decoded {name, offset, value, {}};
    for (int i = 0; i < 2; ++i) {
        const LocalInput &input = interrupts.inputs[i];
        const std::string pin = "LINTi" + std::to_string(i + 1);
        const std::string key = "lint" + std::to_string(i + 1);
        decoded.fields.push_back(
            flag(key + "_enable", input.enabled, pin + " enabled", pin + " disabled"));
        decoded.fields.push_back(
            flag(key + "_polarity", input.activeHigh, "active high", "active low"));
        decoded.fields.push_back(flag(key + "_status", input.active, "active", "inactive"));
        decoded.fields.push_back(flag(key + "_edge", input.edge, "edge", "level"));
    }
    decoded.fields.push_back(flag(
        "pci_enable", interrupts.pciEnabled, "PCI interrupt enabled", "PCI interrupt disabled"));
    decoded.fields.push_back(
        flag("software", interrupts.software, "software interrupt set", "no software interrupt"));
    decoded.fields.push_back(flag("isa_mode", interrupts.isaMode, "ISA mode", ""));
    return decoded;
}
