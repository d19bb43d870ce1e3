// Runs inside the emulated machine, after kerneltest or alone: meets the real card library with
// the faults a test bench meets, each judged by the sound outcome, and prints one line per check
// and a verdict line ("FAULTTEST PASS") on the console, which the driver script reads.
//
// Usage: faulttest removal MAC            the model card at 0000:00:03.0 removed and found again,
//                                         its RAM starting with the MAC's six bytes
//        faulttest hotplug OLDMAC NEWMAC  the model card in the hot-plug slot replaced by another,
//                                         each card's RAM starting with its MAC's six bytes
//        faulttest driver                 the built-in nvme driver claims an open NVMe controller
//        faulttest lockdown               the kernel is locked down (lockdown=integrity), a model
//                                         card at 0000:00:03.0
// In the hot-plug run the guest asks the host for each step with a console line
// ("KERNELTEST HOTPLUG UNPLUG", then "KERNELTEST HOTPLUG PLUG"), and sees it done in sysfs: the
// host takes the next step only when asked, so each state the guest waits for stays until it has
// looked.

#include "guestcheck.h"
#include "guestdevices.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The NVMe controller's registers: VS at 8 holds 1.4.0, its low word 0x0400; INTMS at 0xC takes
// a 0 as no change.
constexpr int32_t nvmeRegion = 0;
constexpr int32_t nvmeVersionOffset = 0x08;
constexpr uint16_t nvmeVersionLow = 0x0400;
constexpr int32_t nvmeMaskSetOffset = 0x0C;

const std::string devices = "/sys/bus/pci/devices/";

const std::string slotDevice = "0000:00:03.0";
const std::string hotplugDevice = "0000:01:00.0";
const std::string nvmeDeviceName = "0000:00:05.0";

std::string readFile(const std::string &path)
{
    std::string text;
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return text;
    char buffer[512];
    ssize_t count;
    while ((count = read(file, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(count));
    close(file);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// What the shell's "echo TEXT > PATH" does, telling how it went.
bool writeFile(const std::string &path, const std::string &text)
{
    const int file = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    const bool written = file >= 0 && write(file, text.data(), text.size()) == ssize_t(text.size());
    std::printf("write \"%s\" to %s: %s\n", text.c_str(), path.c_str(),
        written ? "done" : std::strerror(errno));
    if (file >= 0)
        close(file);
    return written;
}

// The name of the driver bound to the device, or empty.
std::string driverOf(const std::string &device)
{
    char target[256];
    const ssize_t length
        = readlink((devices + device + "/driver").c_str(), target, sizeof target - 1);
    if (length < 0)
        return {};
    const std::string path(target, static_cast<size_t>(length));
    return path.substr(path.rfind('/') + 1);
}

bool exists(const std::string &path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

// Waits up to 60 s for the path to come (or go); the steps of a hot-plug take the kernel a while
// (pciehp alone waits 5 s after the slot's button), longer on a busy host. Only for a state that
// stays once reached.
bool waitFor(const std::string &path, bool present)
{
    const timespec step {0, 50 * 1000 * 1000};
    for (int i = 0; i < 1200; ++i) {
        if (exists(path) == present)
            return true;
        nanosleep(&step, nullptr);
    }
    return false;
}

// The first two BARs' lines of the device's resource file.
std::string bars(const std::string &device)
{
    const std::string table = readFile(devices + device + "/resource");
    size_t end = table.find('\n');
    end = end == std::string::npos ? end : table.find('\n', end + 1);
    return table.substr(0, end);
}

// Turns the device's decoding off in its command register, as qboot leaves devices, so that the
// card's open has to turn it on through `enable` and its close has that to give back.
void turnDecodingOff(const std::string &device)
{
    const int config = open((devices + device + "/config").c_str(), O_RDWR | O_CLOEXEC);
    unsigned char command[2] = {};
    if (config >= 0 && pread(config, command, 2, 4) == 2) {
        command[0] &= static_cast<unsigned char>(~3u);
        const bool written = pwrite(config, command, 2, 4) == 2;
        std::printf("decoding of %s turned off: %s\n", device.c_str(), written ? "yes" : "no");
    }
    if (config >= 0)
        close(config);
}

bool startsWith(const std::string &text, const std::string &start)
{
    return text.compare(0, start.size(), start) == 0;
}

// The read failed, read FFFF, and its reason starts as expected.
void checkRefusedRead(Report &report, const Card &card, int32_t region, int32_t offset,
    const std::string &reasonStart, const std::string &what)
{
    report.checkWord(card.read(region, offset), noValue, what + ": the read gives FFFF");
    const std::string reason = card.takeError();
    std::printf("reason: %s\n", reason.c_str());
    report.check(
        startsWith(reason, reasonStart), what + ": the read's reason says \"" + reasonStart + "\"");
    report.check(card.takeError().empty(), what + ": the reason is taken once");
}

void checkRefusedWrite(Report &report, const Card &card, int32_t region, int32_t offset,
    uint16_t value, const std::string &reasonStart, const std::string &what)
{
    card.write(region, offset, value);
    const std::string reason = card.takeError();
    std::printf("reason: %s\n", reason.c_str());
    report.check(startsWith(reason, reasonStart),
        what + ": the write's reason says \"" + reasonStart + "\"");
}

// The card's RAM starts with the MAC's six bytes, which tell the cards apart.
void checkStationAddress(Report &report, const Card &card, const Mac &mac, const std::string &what)
{
    for (size_t offset = 0; offset < mac.size(); offset += 2)
        report.checkWord(card.read(ramRegion, static_cast<int32_t>(offset)), macWord(mac, offset),
            what + ": station address, region " + std::to_string(ramRegion) + " offset "
                + std::to_string(offset));
    report.check(card.takeError().empty(), what + ": no reason after reads that worked");
}

std::string gone(const std::string &device)
{
    return device + ": the card is gone from the PCI bus";
}

// After the old card left the bus and a card came at its address: the old handle reaches
// nothing, the new card reads as itself, and the old handle's close leaves its `enable` alone.
void checkOldHandleAgainstNewCard(Report &report, Card &old, const std::string &device,
    const Mac &newMac, const std::string &what)
{
    checkRefusedRead(
        report, old, registerMemRegion, 0, gone(device), what + ", old handle, memory");
    checkRefusedRead(report, old, registerIoRegion, 0, gone(device), what + ", old handle, I/O");
    checkRefusedWrite(report, old, ramRegion, 0, macWord(newMac, 0) ^ 0x5AA5, gone(device),
        what + ", old handle, memory");
    checkRefusedWrite(report, old, registerIoRegion, 2, macWord(newMac, 2) ^ 0x3CC3, gone(device),
        what + ", old handle, I/O");

    report.check(PLX9052_CountCards(plxVendor, plxDevice) >= 1, what + ": counted again");
    Card now(plxVendor, plxDevice, 0);
    report.check(now.isOpen(), what + ": the card now there opens");
    checkStationAddress(report, now, newMac, what + ", new handle (the old writes did not land)");

    // As a driver's enable would: the count above 0 that a wrong close would take back.
    const std::string enable = devices + device + "/enable";
    if (readFile(enable) == "0")
        writeFile(enable, "1");
    const std::string before = readFile(enable);
    old.close();
    report.check(readFile(enable) == before,
        what + ": the old handle's close left the card now there's enable at " + before + " (now "
            + readFile(enable) + ")");
    report.checkWord(now.read(ramRegion, 0), macWord(newMac, 0),
        what + ": the new handle still reads through memory after the old close");
}

int removal(const Mac &mac)
{
    Report report("FAULTTEST");
    turnDecodingOff(slotDevice);
    report.check(PLX9052_CountCards(plxVendor, plxDevice) == 2, "two model cards counted");
    Card old(plxVendor, plxDevice, 0);
    report.check(old.isOpen(), "card 0 opens");
    checkStationAddress(report, old, mac, "before removal");
    const std::string before = bars(slotDevice);

    writeFile(devices + slotDevice + "/remove", "1");
    report.check(!exists(devices + slotDevice), "removed from sysfs");
    checkRefusedRead(report, old, registerMemRegion, 0, gone(slotDevice), "removed, memory");
    checkRefusedRead(report, old, registerIoRegion, 0, gone(slotDevice), "removed, I/O");
    checkRefusedWrite(report, old, ramRegion, 0, 0x1234, gone(slotDevice), "removed, memory");

    writeFile("/sys/bus/pci/rescan", "1");
    report.check(exists(devices + slotDevice), "found again by the rescan");
    const std::string after = bars(slotDevice);
    std::printf("BARs before the removal:\n%s\nafter the rescan:\n%s\n(%s)\n", before.c_str(),
        after.c_str(), before == after ? "the same" : "moved");
    checkOldHandleAgainstNewCard(report, old, slotDevice, mac, "rescanned");
    return report.verdict();
}

int hotplug(const Mac &oldMac, const Mac &newMac)
{
    Report report("FAULTTEST");
    turnDecodingOff(hotplugDevice);
    report.check(PLX9052_CountCards(plxVendor, plxDevice) == 1, "one card counted");
    Card old(plxVendor, plxDevice, 0);
    report.check(old.isOpen(), "the card in the slot opens");
    checkStationAddress(report, old, oldMac, "before the unplug");
    const std::string before = bars(hotplugDevice);

    std::printf("KERNELTEST HOTPLUG UNPLUG\n");
    report.check(waitFor(devices + hotplugDevice, false), "the card left the slot (device_del)");
    checkRefusedRead(report, old, registerMemRegion, 0, gone(hotplugDevice), "unplugged, memory");
    std::printf("KERNELTEST HOTPLUG PLUG\n");
    report.check(
        waitFor(devices + hotplugDevice, true), "another card came into the slot (device_add)");
    const std::string after = bars(hotplugDevice);
    std::printf("BARs of the card before:\n%s\nof the one now there:\n%s\n(%s)\n", before.c_str(),
        after.c_str(), before == after ? "the same" : "moved");
    checkOldHandleAgainstNewCard(report, old, hotplugDevice, newMac, "replaced");
    return report.verdict();
}

int driver()
{
    Report report("FAULTTEST");
    writeFile("/sys/bus/pci/drivers/nvme/unbind", nvmeDeviceName);
    report.check(driverOf(nvmeDeviceName).empty(), "the nvme driver let the controller go");
    report.check(PLX9052_CountCards(qemuVendor, nvmeDevice) == 1, "one NVMe controller counted");
    Card card(qemuVendor, nvmeDevice, 0);
    report.check(card.isOpen(), "the NVMe controller opens");
    report.checkWord(
        card.read(nvmeRegion, nvmeVersionOffset), nvmeVersionLow, "its version register, mapped");
    report.check(card.takeError().empty(), "no reason after the read that worked");

    writeFile("/sys/bus/pci/drivers/nvme/bind", nvmeDeviceName);
    report.check(driverOf(nvmeDeviceName) == "nvme", "the nvme driver claimed the controller");
    const std::string holds = nvmeDeviceName + ": the driver nvme holds the card's region";
    checkRefusedRead(report, card, nvmeRegion, nvmeVersionOffset, holds, "claimed by nvme");
    checkRefusedWrite(report, card, nvmeRegion, nvmeMaskSetOffset, 0, holds, "claimed by nvme");
    report.check(true, "the process is still running after the mapping was withdrawn");

    writeFile("/sys/bus/pci/drivers/nvme/unbind", nvmeDeviceName);
    report.checkWord(card.read(nvmeRegion, nvmeVersionOffset), nvmeVersionLow,
        "let go by nvme again: the version register, mapped anew");
    report.check(card.takeError().empty(), "no reason once the region is free again");
    return report.verdict();
}

// The model card's LAS1RR, which its EEPROM loads: 4 KiB of memory, in region 0 and region 1.
constexpr int32_t rangeOffset = 0x04;
constexpr uint16_t rangeLow = 0xF000;

int lockdown()
{
    Report report("FAULTTEST");
    const std::string mode = readFile("/sys/kernel/security/lockdown");
    std::printf("lockdown: %s\n", mode.c_str());
    report.check(mode.find("[integrity]") != std::string::npos, "the kernel is locked down");
    Card card(plxVendor, plxDevice, 0);
    report.check(card.isOpen(), "card 0 opens under lockdown");
    report.checkWord(
        card.read(registerIoRegion, rangeOffset), rangeLow, "I/O read of LAS1RR's low half");
    report.check(card.takeError().empty(), "no reason after I/O reads");

    const std::string forbids
        = slotDevice + ": kernel lockdown (lockdown=integrity on the kernel command line) forbids ";
    checkRefusedRead(
        report, card, registerMemRegion, rangeOffset, forbids + "reading BAR 0", "memory read");
    checkRefusedWrite(
        report, card, registerMemRegion, rangeOffset, 0, forbids + "writing BAR 0", "memory write");
    checkRefusedWrite(
        report, card, registerIoRegion, rangeOffset, 0, forbids + "writing BAR 1", "I/O write");
    report.checkWord(card.read(registerIoRegion, rangeOffset), rangeLow,
        "the refused I/O write changed nothing");
    return report.verdict();
}

} // namespace

int main(int argc, char **argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string mode = argc > 1 ? argv[1] : "";
    Mac first {};
    Mac second {};
    if (mode == "removal" && argc == 3 && parseMac(argv[2], first))
        return removal(first);
    if (mode == "hotplug" && argc == 4 && parseMac(argv[2], first) && parseMac(argv[3], second))
        return hotplug(first, second);
    if (mode == "driver" && argc == 2)
        return driver();
    if (mode == "lockdown" && argc == 2)
        return lockdown();
    std::printf("FAULTTEST FAIL: usage: faulttest removal MAC | hotplug OLDMAC NEWMAC | driver | "
                "lockdown\n");
    return EXIT_FAILURE;
}
