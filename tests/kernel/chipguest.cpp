// Runs inside the emulated machine against model PLX 9052 cards (tests/cardserver), through the
// real card library: one check a line and a verdict line per run, which run-chip-test.sh reads
// (guest/chip.sh names each run before it).
//
// Usage: chipguest CHECK ADDRESS [ARGUMENT...]   ADDRESS is the card's PCI address, 0000:00:03.0
//   identity REVISION SUBSYSTEM REGIONS   the configuration header and the regions as sysfs
//                                         shows them; REGIONS "0:memory:128,1:io:128,3:memory:4096"
//   eeprom                                the EEPROM read through CNTRL, a word written and read
//                                         back, a register reloaded from it
//   interrupt                             LINTi1 and the software interrupt through VFIO's eventfd,
//                                         none while the PCI interrupt is disabled
//   fault NAME                            the fault the card was started with seen as it means:
//                                         stuck-cell, data-line, shorted-lines, line-low,
//                                         line-high, dead-lane, no-ram, eeprom-absent,
//                                         eeprom-blank, eeprom-corrupt, interrupt-stuck,
//                                         stops-answering

#include "guestcheck.h"

#include <plx9052registers.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t plxVendor = 0x10B5;
constexpr int32_t plxDevice = 0x9050;
constexpr int32_t registers = 0; // region 0, the local registers in memory space
constexpr int32_t ramRegion = 3; // local space 1

std::string hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%#x", value);
    return text;
}

std::string readText(const std::string &path)
{
    std::ifstream file(path);
    std::string text;
    std::getline(file, text);
    return text;
}

// The index the library gives the card at ADDRESS: the cards with the chip's IDs in address order.
std::optional<int32_t> cardIndex(const std::string &address)
{
    std::vector<std::string> cards;
    if (DIR *folder = opendir("/sys/bus/pci/devices")) {
        while (const dirent *entry = readdir(folder)) {
            const std::string path = std::string("/sys/bus/pci/devices/") + entry->d_name;
            if (entry->d_name[0] != '.' && readText(path + "/vendor") == "0x10b5"
                && readText(path + "/device") == "0x9050")
                cards.push_back(entry->d_name);
        }
        closedir(folder);
    }
    std::sort(cards.begin(), cards.end());
    const auto found = std::find(cards.begin(), cards.end(), address);
    if (found == cards.end())
        return std::nullopt;
    return int32_t(found - cards.begin());
}

// One opened card, reached through the library's sized accesses and its interrupt wait.
class Chip
{
public:
    explicit Chip(int32_t index)
    {
        if (PLX9052_Open(&m_handle, plxVendor, plxDevice, index, 0) == 0)
            m_handle = 0;
    }
    ~Chip() { PLX9052_Close(m_handle); }
    Chip(const Chip &) = delete;
    Chip &operator=(const Chip &) = delete;

    bool isOpen() const { return m_handle != 0; }
    uint32_t read(int32_t region, int32_t offset, int32_t width = 4) const
    {
        uint32_t value = 0xFFFFFFFF;
        PLX9052_ReadRegion(m_handle, region, offset, width, &value);
        return value;
    }
    void write(int32_t region, int32_t offset, uint32_t value, int32_t width = 4) const
    {
        PLX9052_WriteRegion(m_handle, region, offset, width, value);
    }
    uint16_t word(int32_t offset) const
    {
        return uint16_t(PLX9052_ReadWord(m_handle, ramRegion, offset));
    }
    void setWord(int32_t offset, uint16_t value) const
    {
        PLX9052_WriteWord(m_handle, ramRegion, offset, value);
    }
    int waitInterrupt(int32_t timeoutMs) const
    {
        return PLX9052_WaitInterrupt(m_handle, timeoutMs);
    }
    std::string takeError() const
    {
        const char *reason = PLX9052_TakeError(m_handle);
        return reason ? reason : "";
    }

private:
    int32_t m_handle = 0;
};

// The serial EEPROM's four pins in CNTRL, driven bit by bit as a driver does: each bit taken on
// the clock's rising edge, data read while the clock is high.
class Microwire
{
public:
    explicit Microwire(const Chip &chip)
        : m_chip(chip)
        , m_rest(chip.read(registers, plx9052::CNTRL)
              & ~(plx9052::cntrl::kEepromClock | plx9052::cntrl::kEepromChipSelect
                  | plx9052::cntrl::kEepromDataIn | plx9052::cntrl::kReload
                  | plx9052::cntrl::kSoftwareReset))
    { }

    std::optional<uint16_t> read(int address)
    {
        command(plx9052::eeprom::kOpcodeRead, address);
        // The part answers a dummy 0 before the data; a 1 there means no part answers.
        const bool dummy = dataOut();
        uint16_t value = 0;
        for (int bit = 0; bit < 16; ++bit)
            value = uint16_t(value << 1 | clockOut());
        deselect();
        if (dummy)
            return std::nullopt;
        return value;
    }

    // WRITE between EWEN and EWDS; true when the part reported ready within its time.
    bool write(int address, uint16_t value)
    {
        command(plx9052::eeprom::kOpcodeExtended, 0x30); // EWEN
        deselect();
        command(plx9052::eeprom::kOpcodeWrite, address);
        for (int bit = 15; bit >= 0; --bit)
            clockIn(value >> bit & 1);
        deselect();
        // Selected again, data out reads 0 while the part is busy and 1 when it is done.
        drive(true, false, false);
        bool ready = false;
        for (int poll = 0; poll < 200000 && !ready; ++poll)
            ready = dataOut();
        deselect();
        command(plx9052::eeprom::kOpcodeExtended, 0x00); // EWDS
        deselect();
        return ready;
    }

private:
    void drive(bool select, bool clock, bool data)
    {
        uint32_t value = m_rest;
        if (select)
            value |= plx9052::cntrl::kEepromChipSelect;
        if (clock)
            value |= plx9052::cntrl::kEepromClock;
        if (data)
            value |= plx9052::cntrl::kEepromDataIn;
        m_chip.write(registers, plx9052::CNTRL, value);
    }
    bool dataOut() const
    {
        return m_chip.read(registers, plx9052::CNTRL) & plx9052::cntrl::kEepromDataOut;
    }
    void clockIn(bool bit)
    {
        drive(true, false, bit);
        drive(true, true, bit);
        drive(true, false, bit);
    }
    bool clockOut()
    {
        drive(true, true, false);
        const bool bit = dataOut();
        drive(true, false, false);
        return bit;
    }
    void command(uint8_t opcode, int address)
    {
        drive(true, false, false);
        clockIn(true);
        clockIn(opcode >> 1 & 1);
        clockIn(opcode & 1);
        for (int bit = plx9052::eeprom::kAddressBits - 1; bit >= 0; --bit)
            clockIn(address >> bit & 1);
    }
    void deselect() { drive(false, false, false); }

    const Chip &m_chip;
    uint32_t m_rest;
};

void reload(const Chip &chip)
{
    const uint32_t control = chip.read(registers, plx9052::CNTRL) & ~plx9052::cntrl::kReload;
    chip.write(registers, plx9052::CNTRL, control);
    chip.write(registers, plx9052::CNTRL, control | plx9052::cntrl::kReload);
    chip.write(registers, plx9052::CNTRL, control);
}

void checkIdentity(Report &report, const std::string &address, const std::string &revision,
    const std::string &subsystem, const std::string &regions)
{
    const std::string device = "/sys/bus/pci/devices/" + address;
    report.check(
        readText(device + "/vendor") == "0x10b5", "vendor 10b5: " + readText(device + "/vendor"));
    report.check(
        readText(device + "/device") == "0x9050", "device 9050: " + readText(device + "/device"));
    report.check(readText(device + "/revision") == revision,
        "revision " + revision + ": " + readText(device + "/revision"));
    report.check(readText(device + "/class") == "0x068000",
        "class 068000 (other bridge): " + readText(device + "/class"));
    const std::string sub
        = readText(device + "/subsystem_vendor") + ":" + readText(device + "/subsystem_device");
    report.check(sub == subsystem, "subsystem " + subsystem + ": " + sub);
    // Each line of resource: start, end, flags; flags 0x100 I/O, 0x200 memory.
    std::ifstream resource(device + "/resource");
    std::string seen;
    for (int region = 0; region < 6; ++region) {
        unsigned long long start = 0, end = 0, flags = 0;
        resource >> std::hex >> start >> end >> flags;
        if (start == 0 && end == 0)
            continue;
        if (!seen.empty())
            seen += ",";
        seen += std::to_string(region) + ":" + (flags & 0x100 ? "io" : "memory") + ":"
            + std::to_string(end - start + 1);
    }
    report.check(seen == regions, "regions " + regions + ": " + seen);
}

void checkEeprom(Report &report, const Chip &chip)
{
    Microwire wire(chip);
    const auto device = wire.read(plx9052::eeprom::kDeviceIdWord);
    const auto vendor = wire.read(plx9052::eeprom::kVendorIdWord);
    report.check(
        device == 0x9050 && vendor == 0x10B5, "EEPROM words 0 and 1: the device and vendor IDs");
    const uint32_t control = chip.read(registers, plx9052::CNTRL);
    report.check(control & plx9052::cntrl::kEepromPresent,
        "CNTRL says an EEPROM is present: " + hex(control));

    // A word past the image, written and read back, then its old value again.
    constexpr int spare = plx9052::eeprom::kWords - 1;
    const auto before = wire.read(spare);
    report.check(before.has_value(), "the spare word reads");
    report.check(wire.write(spare, 0x5AA5), "a write to the spare word finishes");
    report.checkWord(wire.read(spare).value_or(0), 0x5AA5, "the spare word after it was written");
    report.check(
        wire.write(spare, before.value_or(0xFFFF)), "the spare word's old value written back");

    // LAS1BRD comes from the EEPROM's words for it.
    const int low = plx9052::eeprom::registerLowWord(plx9052::lasDescriptor(1));
    const uint32_t loaded = chip.read(registers, plx9052::lasDescriptor(1));
    const uint32_t changed = loaded ^ 0x40; // one more read wait state
    chip.write(registers, plx9052::lasDescriptor(1), changed);
    report.check(chip.read(registers, plx9052::lasDescriptor(1)) == changed,
        "LAS1BRD takes a write: " + hex(changed));
    reload(chip);
    report.check(chip.read(registers, plx9052::lasDescriptor(1)) == loaded,
        "a reload gives LAS1BRD the EEPROM's value back: " + hex(loaded));
    report.check(wire.read(low) == uint16_t(loaded), "the EEPROM holds LAS1BRD's low half");
    wire.write(low, uint16_t(changed));
    reload(chip);
    report.check(chip.read(registers, plx9052::lasDescriptor(1)) == changed,
        "a reload after the EEPROM was written gives LAS1BRD the new value: "
            + hex(chip.read(registers, plx9052::lasDescriptor(1))));
    wire.write(low, uint16_t(loaded));
    reload(chip);
    report.check(
        chip.read(registers, plx9052::lasDescriptor(1)) == loaded, "the EEPROM's old value back");
}

// True when an interrupt comes within a second. One that QEMU signalled before the write that
// cleared its cause reached the card may still come right after a clear: drained first.
void drainStale(const Chip &chip)
{
    chip.waitInterrupt(50);
}

void checkInterrupt(Report &report, const Chip &chip)
{
    using namespace plx9052::intcsr;
    chip.write(registers, plx9052::INTCSR, 0);
    report.check(chip.waitInterrupt(0) == 0, "no interrupt while INTCSR is 0: " + chip.takeError());
    // LINTi1 idles high on the board: active high, it is active at once.
    chip.write(registers, plx9052::INTCSR, kLint1Enable | kLint1ActiveHigh);
    report.check(chip.read(registers, plx9052::INTCSR) & kLint1Status, "LINTi1's status set");
    report.check(chip.waitInterrupt(300) == 0, "none while the PCI interrupt is disabled");
    chip.write(registers, plx9052::INTCSR, kLint1Enable | kLint1ActiveHigh | kPciEnable);
    report.check(chip.waitInterrupt(1000) == 1, "LINTi1 through VFIO's eventfd");
    chip.write(registers, plx9052::INTCSR, kLint1Enable | kPciEnable); // active low: inactive
    drainStale(chip);
    report.check(chip.waitInterrupt(300) == 0, "none once LINTi1 is inactive");
    chip.write(registers, plx9052::INTCSR, kPciEnable | kSoftware);
    report.check(chip.waitInterrupt(1000) == 1, "the software interrupt through VFIO's eventfd");
    chip.write(registers, plx9052::INTCSR, 0);
    drainStale(chip);
    report.check(chip.waitInterrupt(300) == 0, "none after INTCSR is cleared");
}

// Region 3's word at OFFSET after writing VALUE there.
uint16_t written(const Chip &chip, int32_t offset, uint16_t value)
{
    chip.setWord(offset, value);
    return chip.word(offset);
}

void checkFault(
    Report &report, const Chip &chip, const std::string &address, const std::string &fault)
{
    if (fault == "stuck-cell") { // --stuck-bit 0x10:3=1
        report.checkWord(
            written(chip, 0x10, 0x0000), 0x0008, "bit 3 of the word at 0x10 stuck at 1");
        report.checkWord(written(chip, 0x12, 0x0000), 0x0000, "its neighbour holds 0");
    } else if (fault == "data-line") { // --stuck-bit 5=0
        report.checkWord(written(chip, 0x00, 0xFFFF), 0xFFDF, "data line 5 stuck at 0 at 0x00");
        report.checkWord(written(chip, 0x7C, 0xFFFF), 0xFFDF, "and at 0x7c");
        report.checkWord(written(chip, 0x7E, 0xFFFF), 0xFFFF, "not at 0x7e, on data lines 16-31");
    } else if (fault == "shorted-lines") { // --shorted-lines 0x30
        chip.setWord(0x00, 0x1111);
        chip.setWord(0x10, 0x2222);
        chip.setWord(0x30, 0x3333);
        report.checkWord(
            chip.word(0x00), 0x2222, "0x10 reaches 0x00: lines 4 and 5 carry their AND");
        report.checkWord(chip.word(0x30), 0x3333, "0x30 is a cell of its own");
    } else if (fault == "line-low") { // --lines-low 0x40
        chip.setWord(0x00, 0x1111);
        chip.setWord(0x40, 0x4444);
        report.checkWord(chip.word(0x00), 0x4444, "0x40 reaches 0x00: line 6 stuck low");
    } else if (fault == "line-high") { // --lines-high 0x80
        chip.setWord(0x80, 0x1111);
        chip.setWord(0x00, 0x8888);
        report.checkWord(chip.word(0x80), 0x8888, "0x00 reaches 0x80: line 7 stuck high");
    } else if (fault == "dead-lane") { // --dead-lane 1
        report.checkWord(written(chip, 0x20, 0x1234), 0xFF34, "byte lane 1 lost and floating high");
        report.checkWord(written(chip, 0x22, 0x5678), 0x5678, "lanes 2 and 3 work");
    } else if (fault == "no-ram") { // --no-ram
        report.checkWord(
            written(chip, 0x00, 0x1234), 0xFFFF, "no RAM: a write is lost, the read floats high");
        report.check(
            chip.read(registers, plx9052::lasRange(1)) != 0xFFFFFFFF, "the registers still answer");
    } else if (fault.starts_with("eeprom-")) {
        Microwire wire(chip);
        const uint32_t control = chip.read(registers, plx9052::CNTRL);
        const bool present = control & plx9052::cntrl::kEepromPresent;
        if (fault == "eeprom-absent") { // --eeprom absent
            report.check(!present, "CNTRL says no EEPROM was loaded: " + hex(control));
            report.check(
                !wire.read(plx9052::eeprom::kDeviceIdWord), "no dummy 0: nothing answers a read");
        } else if (fault == "eeprom-blank") { // --eeprom blank
            report.check(!present, "CNTRL says no EEPROM was loaded: " + hex(control));
            const auto device = wire.read(plx9052::eeprom::kDeviceIdWord);
            const auto subsystem = wire.read(plx9052::eeprom::kSubsystemIdWord);
            report.check(
                device == 0xFFFF && subsystem == 0xFFFF, "the part answers, every word FFFF");
        } else { // --eeprom corrupt, subsystem 10b5:9050: loaded garbled, the IDs aside
            const std::string device = "/sys/bus/pci/devices/" + address;
            report.check(readText(device + "/subsystem_vendor") == "0xb510"
                    && readText(device + "/subsystem_device") == "0x35f5",
                "the subsystem loaded garbled: " + readText(device + "/subsystem_vendor") + ":"
                    + readText(device + "/subsystem_device"));
            report.check(readText(device + "/class") != "0x068000",
                "the class loaded garbled: " + readText(device + "/class"));
        }
    } else if (fault == "interrupt-stuck") { // --interrupt-stuck
        // Connected first: QEMU's IO-APIC takes a line that was asserted while its pin was still
        // unset only at the line's next change, which the next access makes (QEMU's end of
        // interrupt drops and raises it).
        chip.waitInterrupt(0);
        chip.write(registers, plx9052::INTCSR, 0);
        report.check(
            chip.waitInterrupt(1000) == 1, "an interrupt with INTCSR 0: " + chip.takeError());
        report.check(chip.waitInterrupt(1000) == 1, "and again after the next unmask");
    } else if (fault == "stops-answering") { // --stops-answering-at 20
        bool answered = chip.read(registers, plx9052::lasRange(1)) != 0xFFFFFFFF;
        report.check(answered, "the card answers at first");
        for (int access = 1; access < 20; ++access)
            chip.read(registers, plx9052::lasRange(1));
        bool silent = true;
        for (int access = 0; access < 10; ++access)
            silent = silent && chip.read(registers, plx9052::lasRange(1)) == 0xFFFFFFFF
                && chip.word(0) == 0xFFFF;
        report.check(silent, "from its 20th access on, all ones");
    } else {
        report.check(false, "unknown fault " + fault);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    Report report("CHIPTEST");
    if (arguments.size() < 2) {
        report.check(false, "usage: chipguest CHECK ADDRESS [ARGUMENT...]");
        return report.verdict();
    }
    const std::string &check = arguments[0];
    const std::string &address = arguments[1];
    if (check == "identity") {
        if (arguments.size() == 5)
            checkIdentity(report, address, arguments[2], arguments[3], arguments[4]);
        else
            report.check(false, "identity ADDRESS REVISION SUBSYSTEM REGIONS");
        return report.verdict();
    }
    const auto index = cardIndex(address);
    report.check(index.has_value(), "a card with the chip's IDs at " + address);
    if (!index)
        return report.verdict();
    Chip chip(*index);
    report.check(chip.isOpen(), "card " + std::to_string(*index) + " opens");
    if (!chip.isOpen())
        return report.verdict();
    if (check == "eeprom")
        checkEeprom(report, chip);
    else if (check == "interrupt")
        checkInterrupt(report, chip);
    else if (check == "fault" && arguments.size() == 3)
        checkFault(report, chip, address, arguments[2]);
    else
        report.check(false, "unknown check " + check);
    return report.verdict();
}
