// Runs inside the emulated machine after kerneltest, with the cards bound to vfio-pci: the checks
// that only VFIO has, on model PLX 9052 cards (tests/cardserver). A member of the card group
// without locked memory, a second process, a card and an NVMe controller in one group behind a
// PCIe-to-PCI bridge, that group made not viable, a removal while a card is open, and, when the
// kernel is locked down, the reason that the resource files give. Prints one line per check and
// a verdict line on the console, which the driver script reads.
//
// Usage: vfiotest CARDGROUP IDENTITY
//   CARDGROUP   the group whose members the card broker running beside it hands cards to
//   IDENTITY    the first six bytes of card 0's RAM, as XX:XX:XX:XX:XX:XX
//        vfiotest --without-remapping
//   on an IOMMU that does not remap interrupts: only the reason for that
// The checks run their other processes as `vfiotest --child NAME`: a process of its own, which
// holds none of the first one's descriptors, as a second program would.

#include "asuser.h"
#include "brokersessions.h"
#include "guestcheck.h"
#include "guestdevices.h"
#include "plx9052.h"

#include <plx9052registers.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

const std::string devices = "/sys/bus/pci/devices/";
const std::string card1 = "0000:00:04.0";
// Card 2, the third by address.
const std::string bridgedCard = "0000:01:01.0";
constexpr int32_t bridgedIndex = 2;
const std::string bridgedNvme = "0000:01:02.0";
// LAS1RR's low half, as the EEPROM loads it for a card's 4 KiB of RAM.
constexpr int32_t rangeOffset = static_cast<int32_t>(plx9052::lasRange(1));
constexpr uint16_t rangeLow = 0xF000;

bool writeFile(const std::string &path, const std::string &text)
{
    std::ofstream file(path);
    file << text << std::flush;
    return static_cast<bool>(file);
}

std::string readLink(const std::string &path)
{
    char target[256];
    const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    return length < 0 ? std::string() : std::string(target, static_cast<size_t>(length));
}

std::string driverOf(const std::string &address)
{
    const std::string target = readLink(devices + address + "/driver");
    return target.substr(target.find_last_of('/') + 1);
}

// The administrator's guide's commands for binding a device to a driver: the override, the current
// driver's unbind, a probe. An empty override leaves the device to whichever driver matches its
// IDs. Returns the driver the device is bound to afterwards.
std::string bindTo(const std::string &address, const std::string &override)
{
    const std::string folder = devices + address;
    if (!readLink(folder + "/driver").empty())
        writeFile(folder + "/driver/unbind", address);
    writeFile(folder + "/driver_override", override.empty() ? "\n" : override);
    writeFile("/sys/bus/pci/drivers_probe", address);
    return driverOf(address);
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

bool lockedDown()
{
    std::ifstream file("/sys/kernel/security/lockdown");
    std::string text;
    std::getline(file, text);
    return !contains(text, "[none]");
}

// The other processes' parts, each run in a program of its own; 0 is the outcome looked for.

// Open fails and leaves the slot empty.
int refusedOpen(int32_t vendor, int32_t device, int32_t index)
{
    int32_t slot = 0;
    return PLX9052_Open(&slot, vendor, device, index, 0) == 0 && slot == 0 ? 0 : 1;
}

// Through the resource files of a card bound to no driver, under lockdown: the memory BAR fails,
// and its reason goes to stderr for the first process to judge.
int sysfsUnderLockdown()
{
    Card card(plxVendor, plxDevice, 1);
    if (!card.isOpen())
        return 1;
    const bool failed = card.read(registerMemRegion, rangeOffset) == noValue;
    std::fprintf(stderr, "%s\n", card.takeError().c_str());
    return failed ? 0 : 2;
}

// Region 3 of card 0: the first bytes of its RAM (IDENTITY), and two words written and read back.
int memberWithoutLockedMemory(const char *identity)
{
    const rlimit none = {0, 0};
    if (setrlimit(RLIMIT_MEMLOCK, &none) != 0)
        return 3;
    Mac firstBytes {};
    if (!parseMac(identity, firstBytes))
        return 6;
    Card card(plxVendor, plxDevice, 0);
    if (!card.isOpen())
        return 1;
    for (size_t offset = 0; offset < firstBytes.size(); offset += 2)
        if (card.read(ramRegion, static_cast<int32_t>(offset)) != macWord(firstBytes, offset))
            return 2;
    constexpr int32_t scratch = 0x100;
    for (uint16_t value : {uint16_t(0x5AA5), uint16_t(0xA55A)}) {
        card.write(ramRegion, scratch, value);
        if (card.read(ramRegion, scratch) != value)
            return 4;
    }
    return card.takeError().empty() ? 0 : 5;
}

int child(const std::string &name, const char *argument)
{
    if (name == "refused-card-0")
        return refusedOpen(plxVendor, plxDevice, 0);
    if (name == "refused-bridged-card")
        return refusedOpen(plxVendor, plxDevice, bridgedIndex);
    if (name == "sysfs-under-lockdown")
        return sysfsUnderLockdown();
    if (name == "member-without-locked-memory" && argument)
        return memberWithoutLockedMemory(argument);
    std::fprintf(stderr, "vfiotest: no child %s\n", name.c_str());
    return 126;
}

// Runs one of the parts above as a program of its own, in the calling (forked) process.
int runChild(const char *name, const char *argument = nullptr)
{
    execl("/proc/self/exe", "vfiotest", "--child", name, argument, nullptr);
    return 127;
}

// A card that is not bound to vfio-pci is reached through its resource files, which the locked
// down kernel refuses; the reason says to bind it to vfio-pci. Bound, it works.
void checkLockdown(Report &report)
{
    report.check(bindTo(card1, "").empty(), "card 1 unbound from vfio-pci");
    const UserRun refused = runAsUser(0, 0, {}, [] { return runChild("sysfs-under-lockdown"); });
    std::printf("resource files under lockdown said: %s\n", refused.stderrText.c_str());
    report.check(refused.exited && refused.exitCode == 0,
        "under lockdown, card 1's register BAR in memory fails through its resource files (child"
        " exit "
            + std::to_string(refused.exitCode) + ")");
    report.check(
        contains(refused.stderrText, "lockdown") && contains(refused.stderrText, "vfio-pci"),
        "its reason from PLX9052_TakeError names lockdown and says to bind the card to vfio-pci");

    report.check(bindTo(card1, "vfio-pci") == "vfio-pci", "card 1 bound to vfio-pci again");
    Card card(plxVendor, plxDevice, 1);
    const uint16_t io = card.read(registerIoRegion, rangeOffset);
    report.check(card.isOpen() && io != noValue && card.read(registerMemRegion, rangeOffset) == io,
        "under lockdown, card 1 bound to vfio-pci reads LAS1RR through both register BARs");
}

// The device descriptor the broker hands over is all a user needs: no locked memory, since the
// library maps no DMA. Under lockdown this is what the tool is for: a member of the card group
// reaching region 3.
void checkMemberWithoutLockedMemory(Report &report, gid_t cardGroup, const char *identity)
{
    const UserRun run = runAsUser(nobody, nobody, {cardGroup},
        [identity] { return runChild("member-without-locked-memory", identity); });
    if (!run.stderrText.empty())
        std::printf("member of group %u said: %s\n", cardGroup, run.stderrText.c_str());
    report.check(run.exited && run.exitCode == 0,
        "uid 65534 in group " + std::to_string(cardGroup)
            + " with RLIMIT_MEMLOCK 0 reads the first bytes of card 0's RAM in region 3 and writes"
              " and reads back two words there (child exit "
            + std::to_string(run.exitCode) + ")");
    report.check(untilNoSession("0000:00:03.0"),
        "the broker took card 0 back once the member's process had ended");
}

// One process holds a card: a second one, root too, is refused before it reaches the group,
// told which process holds the card.
void checkSecondProcess(Report &report)
{
    const Card card(plxVendor, plxDevice, 0);
    report.check(card.isOpen(), "card 0 opens in the first process");
    const UserRun second = runAsUser(0, 0, {}, [] { return runChild("refused-card-0"); });
    std::printf("second process said: %s\n", second.stderrText.c_str());
    report.check(second.exited && second.exitCode == 0, "card 0 does not open in a second process");
    report.check(contains(second.stderrText,
                     "in use by process " + std::to_string(getpid())
                         + " (vfiotest), which holds "
                           "the lock on /sys/bus/pci/devices/0000:00:03.0/config"),
        "its reason names the process that holds the card");
    report.checkWord(card.read(registerIoRegion, rangeOffset), rangeLow,
        "card 0 still answers the first process: LAS1RR's low half");
}

// Behind a PCIe-to-PCI bridge the devices share one group, which the process opens once.
void checkBridgeGroup(Report &report)
{
    const std::string group = readLink(devices + bridgedCard + "/iommu_group");
    report.check(!group.empty() && group == readLink(devices + bridgedNvme + "/iommu_group"),
        "the card and the NVMe controller behind the bridge share IOMMU group " + group);
    const Card card(plxVendor, plxDevice, bridgedIndex);
    const Card nvme(qemuVendor, nvmeDevice, 0);
    report.check(
        card.isOpen() && nvme.isOpen(), "both devices behind the bridge open in one process");
    report.checkWord(card.read(registerMemRegion, rangeOffset), rangeLow,
        "the card behind the bridge reads LAS1RR's low half through BAR 0");
    // The controller's capabilities: the queue size it supports, never FFFF.
    report.check(
        nvme.read(0, 0) != noValue, "the NVMe controller's capabilities read through BAR 0");
}

// A device of the group bound to a kernel driver makes the group unusable; the reason names it.
void checkNotViable(Report &report)
{
    report.check(bindTo(bridgedNvme, "") == "nvme", "the NVMe controller bound to nvme again");
    const UserRun run = runAsUser(0, 0, {}, [] { return runChild("refused-bridged-card"); });
    std::printf("open in a group that is not viable said: %s\n", run.stderrText.c_str());
    report.check(run.exited && run.exitCode == 0, "the card beside it does not open");
    report.check(
        contains(run.stderrText, "not viable") && contains(run.stderrText, bridgedNvme + " (nvme)"),
        "its reason says the group is not viable and names the NVMe controller and its driver");
}

// The kernel's remove waits until the holder lets go; the card lets go when asked, also when the
// program holds it twice, and a later open reaches the card that came back. vfio-pci asks again
// every 10 s; a remove that returns within 8 s, with both handles still open, was let go on the
// first request, however busy the host.
void checkRemoval(Report &report)
{
    Card card(plxVendor, plxDevice, 1);
    Card again(plxVendor, plxDevice, 1);
    report.check(card.isOpen() && again.isOpen()
            && card.read(registerIoRegion, rangeOffset) != noValue
            && again.read(registerIoRegion, rangeOffset)
                == card.read(registerIoRegion, rangeOffset),
        "card 1 open twice in one process and answering through both handles");
    const auto started = std::chrono::steady_clock::now();
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        const std::string command = "echo 1 > " + devices + card1 + "/remove";
        execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0
        && std::chrono::steady_clock::now() - started < std::chrono::seconds(8))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (done == 0) {
        card.close();
        again.close();
        waitpid(child, &status, 0);
    }
    std::printf("remove of card 1 returned after %.2f s\n", seconds);
    report.check(done == child && WIFEXITED(status) && WEXITSTATUS(status) == 0,
        "remove of the open card 1 returns on the first request, with both handles open");
    report.check(access((devices + card1).c_str(), F_OK) != 0, "card 1 is gone from the bus");
    for (const Card *handle : {&card, &again}) {
        const bool readFailed = handle->read(registerIoRegion, rangeOffset) == noValue;
        const std::string reason = handle->takeError();
        std::printf("the next read of card 1 said: %s\n", reason.c_str());
        report.check(readFailed && contains(reason, "gone"),
            "the next read of card 1 fails, and PLX9052_TakeError says the card is gone");
        handle->write(ramRegion, 0, 0x1234);
        report.check(contains(handle->takeError(), "gone"), "so does the next write");
    }

    // Back on the bus and bound to vfio-pci again, the card opens anew in the same process, while
    // the old handles still hold the device that went, and answers.
    writeFile("/sys/bus/pci/rescan", "1");
    report.check(bindTo(card1, "vfio-pci") == "vfio-pci",
        "card 1 found again by a rescan and bound to vfio-pci");
    const Card now(plxVendor, plxDevice, 1);
    report.check(now.isOpen() && now.read(registerIoRegion, rangeOffset) != noValue
            && now.takeError().empty(),
        "card 1 opened again in the same process, the old handles still open, answers");
}

// Without interrupt remapping the kernel refuses the group; the reason says what to do.
void checkWithoutRemapping(Report &report)
{
    const UserRun run = runAsUser(0, 0, {}, [] { return runChild("refused-card-0"); });
    std::printf("open without interrupt remapping said: %s\n", run.stderrText.c_str());
    report.check(run.exited && run.exitCode == 0,
        "card 0 does not open on an IOMMU that does not remap interrupts");
    report.check(contains(run.stderrText, "IOMMU group ")
            && contains(run.stderrText, "does not remap interrupts")
            && contains(run.stderrText, "allow_unsafe_interrupts=1"),
        "its reason names the group, the missing remapping and the way past it");
}

} // namespace

int main(int argc, char **argv)
{
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--child") == 0)
        return child(argv[2], argc == 4 ? argv[3] : nullptr);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 2 && std::strcmp(argv[1], "--without-remapping") == 0) {
        Report report("VFIOTEST");
        checkWithoutRemapping(report);
        return report.verdict();
    }
    Mac firstBytes {};
    if (argc != 3 || std::atol(argv[1]) <= 0 || !parseMac(argv[2], firstBytes)) {
        std::printf("VFIOTEST FAIL: usage: vfiotest CARDGROUP IDENTITY\n");
        return EXIT_FAILURE;
    }
    const auto cardGroup = static_cast<gid_t>(std::atol(argv[1]));

    Report report("VFIOTEST");
    checkMemberWithoutLockedMemory(report, cardGroup, argv[2]);
    checkSecondProcess(report);
    checkBridgeGroup(report);
    checkNotViable(report);
    if (lockedDown())
        checkLockdown(report);
    checkRemoval(report);
    return report.verdict();
}
