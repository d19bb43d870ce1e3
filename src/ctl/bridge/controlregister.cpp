#include "controlregister.h"

using namespace plx9052;

namespace {

RegisterField flag(std::string name, uint32_t value, uint32_t bit, std::string on, std::string off)
{
    const bool set = (value & bit) != 0;
    return {std::move(name), set ? 1u : 0u, set ? std::move(on) : std::move(off)};
}

// Each user I/O pin may serve another function of the chip instead.
constexpr const char *kOtherFunction[4] = {"WAITO#", "LLOCKo#", "CS2#", "CS3#"};

} // namespace

Control readControl(uint32_t value)
{
    Control control;
    const uint32_t decode = value & cntrl::kDecodeMask;
    control.memoryDecodes = decode != cntrl::kDecodeIoOnly;
    control.ioDecodes = decode != cntrl::kDecodeMemoryOnly;
    if (decode == cntrl::kDecodeMask)
        control.memoryDecodes = control.ioDecodes = false;
    control.eepromPresent = (value & cntrl::kEepromPresent) != 0;
    control.inReset = (value & cntrl::kSoftwareReset) != 0;
    return control;
}

DecodedRegister decodeControl(const std::string &name, uint32_t offset, uint32_t value)
{
    const Control control = readControl(value);
    DecodedRegister decoded {name, offset, value, {}};
    auto &fields = decoded.fields;
    for (int pin = 0; pin < 4; ++pin) {
        const uint32_t bits = value >> (3 * pin) & 7;
        const std::string uio = "UIO" + std::to_string(pin);
        const std::string meaning = (bits & 1) != 0
            ? uio + " is " + kOtherFunction[pin]
            : uio + ((bits & 2) != 0 ? " output " : " input ") + ((bits & 4) != 0 ? "1" : "0");
        fields.push_back({"uio" + std::to_string(pin), bits, meaning});
    }
    const uint32_t decode = (value & cntrl::kDecodeMask) >> cntrl::kDecodeShift;
    const char *const decodes[]
        = {"registers in region 0 and region 1", "registers in region 0 only",
            "registers in region 1 only", "registers in neither region (decode 3, reserved)"};
    fields.push_back({"decode", decode, decodes[decode]});
    fields.push_back(
        flag("pci21", value, cntrl::kPci21Features, "PCI 2.1 features on", "PCI 2.1 features off"));
    const uint32_t flush = (value & cntrl::kReadWriteFlushMask) >> 15;
    fields.push_back({"flush_modes", flush, "flush modes " + std::to_string(flush)});
    const uint32_t retry = (value >> cntrl::kRetryClocksShift) & 0xF;
    fields.push_back(
        {"retry_clocks", retry, "retry after " + std::to_string(retry * 8) + " clocks"});
    fields.push_back(flag("lock", value, cntrl::kLockEnable, "LOCK# on", "LOCK# off"));
    fields.push_back(flag("eeprom_clock", value, cntrl::kEepromClock, "EESK 1", "EESK 0"));
    fields.push_back(flag("eeprom_select", value, cntrl::kEepromChipSelect, "EECS 1", "EECS 0"));
    fields.push_back(flag("eeprom_data_in", value, cntrl::kEepromDataIn, "EEDI 1", "EEDI 0"));
    fields.push_back(flag("eeprom_data_out", value, cntrl::kEepromDataOut, "EEDO 1", "EEDO 0"));
    fields.push_back({"eeprom_present", control.eepromPresent ? 1u : 0u,
        control.eepromPresent ? "EEPROM present" : "no EEPROM loaded"});
    fields.push_back(flag("reload", value, cntrl::kReload, "reload set", ""));
    fields.push_back(flag("reset", value, cntrl::kSoftwareReset, "local bus held in reset", ""));
    fields.push_back(flag("mask_revision", value, cntrl::kMaskRevision, "revision masked", ""));
    return decoded;
}
