// The real card library's reasons on a real kernel, each compared word for word with what the
// library must say, in a boot (run-reasons-test.sh) of model PLX 9052 cards whose I/O space ran
// out before the first two got theirs, booted with lockdown=integrity on its command line and
// without an IOMMU.
//
// A second boot has an IOMMU, a model card on the root bus (card 0, reached through its resource
// files), and one (card 1) and a PCI test device behind one PCIe-to-PCI bridge, in one IOMMU
// group, both bound to vfio-pci, and no udev: the group node stays root's.
//
// Usage: reasonstest             the checks of the first boot, as root and as uid 65534
//        reasonstest withheld    the second boot's: a member of plxcard (gid 4242), then, as root,
//                                the card closed on one thread while another reads and writes it
//        reasonstest --child ... one check's run in a child (see below)
#include "asuser.h"
#include "guestcheck.h"
#include "guestdevices.h"

#include <plx9052registers.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

constexpr int32_t plxVendor = 0x10B5;
constexpr int32_t plxDevice = 0x9050;
// The chip's registers in memory space and in I/O space, and its RAM.
constexpr int32_t memoryRegion = 0;
constexpr int32_t ioRegion = 1;
constexpr int32_t ramRegion = plx9052::kFirstLocalSpaceRegion + 1;

// The devices, in the order the library counts them.
const std::string unplaced = "0000:01:00.0"; // card 0: its I/O BAR 1 got no address
const std::string setForVfio = "0000:03:00.0"; // card 2: driver_override vfio-pci, no driver
const std::string placed = "0000:05:00.0"; // card 4: both BARs placed
const std::string guide = "(see /usr/share/doc/tarnwell/administration.md, \"Cards bound to "
                          "vfio-pci\")";

std::string unplacedReason(const std::string &why)
{
    return unplaced
        + ": the kernel could not place BAR 1 (I/O) of the card: the card has it, but "
          "no address was given to it ("
        + why
        + "); boot with pci=realloc, or move the card to another slot or take out other cards so "
          "that I/O space is left for it";
}

std::string fileText(const char *path)
{
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), {}};
}

// In the child: opens card INDEX, reads REGION, and writes the reason taken on stderr. Exit 0 when
// the card opened and the read gave FFFF.
int readAndSay(int32_t index, int32_t region)
{
    Card card(plxVendor, plxDevice, index);
    if (!card.isOpen())
        return 2;
    const uint16_t word = card.read(region, 0);
    std::fputs(card.takeError().c_str(), stderr);
    return word == 0xFFFF ? 0 : 3;
}

// In the child: card INDEX must not open; the library's lines on stderr say why. Exit 0 when it
// did not open.
int refusedOpen(int32_t index)
{
    Card card(plxVendor, plxDevice, index);
    return card.isOpen() ? 4 : 0;
}

// Card 1, opened through VFIO, closed on one thread while another loops a write and a read of a
// word of its RAM and a read of the word before it, which stays 0: each access done (the word
// read back, the 0 read) or failed with a reason, and no crash. ROUNDS opens and closes.
int closeBesideAccesses(Report &report)
{
    constexpr int rounds = 20;
    constexpr int32_t wordOffset = 0x08;
    int done = 0, failedWithReason = 0, faults = 0;
    for (int round = 0; round < rounds; ++round) {
        int32_t handle = 0;
        if (PLX9052_Open(&handle, plxVendor, plxDevice, 1, 0) == 0) {
            report.check(false, "round " + std::to_string(round) + ": card 1 opens");
            return 1;
        }
        std::atomic<int> accesses = 0;
        std::atomic<bool> closed = false;
        std::thread accessing([&] {
            for (int after = 0; after < 10;) {
                const bool wasClosed = closed.load();
                const auto value = static_cast<uint16_t>(0x1200 + (accesses % 0x100));
                PLX9052_WriteWord(handle, ramRegion, wordOffset, value);
                const char *writeReason = PLX9052_TakeError(handle);
                const auto word = static_cast<uint16_t>(
                    PLX9052_ReadWord(handle, ramRegion, writeReason ? 0 : wordOffset));
                const char *reason = PLX9052_TakeError(handle);
                const uint16_t expected = writeReason ? 0 : value;
                if (word == expected && !reason)
                    ++done;
                else if (word == 0xFFFF && reason && *reason)
                    ++failedWithReason, after += wasClosed ? 1 : 0;
                else
                    ++faults;
                ++accesses;
            }
        });
        while (accesses.load() < 50)
            std::this_thread::yield();
        std::thread closing([&] {
            PLX9052_Close(handle);
            closed = true;
        });
        closing.join();
        accessing.join();
    }
    std::printf("%d rounds: %d accesses done, %d failed with a reason, %d faults\n", rounds, done,
        failedWithReason, faults);
    report.check(faults == 0, "every access done or failed with a reason");
    report.check(failedWithReason >= 10 * rounds, "accesses after each close failed with a reason");
    return 0;
}

// In the child: card 0 through its resource files, then card 1 through VFIO, both left open at
// exit(), which closes them from the library's own exit-time clean-up.
int exitWithCardsOpen()
{
    int32_t files = 0, vfio = 0;
    if (PLX9052_Open(&files, plxVendor, plxDevice, 0, 0) == 0)
        return 5;
    if (PLX9052_Open(&vfio, plxVendor, plxDevice, 1, 0) == 0)
        return 6;
    std::exit(0);
}

int runChild(const char *name)
{
    execl("/proc/self/exe", "reasonstest", "--child", name, nullptr);
    return 127;
}

void expectSaid(
    Report &report, const UserRun &run, const std::string &said, const std::string &what)
{
    std::printf("%s said: %s\n", what.c_str(), run.stderrText.c_str());
    report.check(run.exited && run.exitCode == 0,
        what + ": the child's checks (exit " + std::to_string(run.exitCode) + ")");
    report.check(run.stderrText == said, what + ": word for word \"" + said + "\"");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        const std::string name = argv[2];
        if (name == "unplaced")
            return readAndSay(0, ioRegion);
        if (name == "lockdown")
            return readAndSay(4, memoryRegion);
        if (name == "set-for-vfio")
            return refusedOpen(2);
        if (name == "withheld")
            return refusedOpen(1);
        if (name == "exit-with-cards-open")
            return exitWithCardsOpen();
        return 126;
    }

    Report report("REASONSTEST");
    if (argc == 2 && std::strcmp(argv[1], "withheld") == 0) {
        const std::string bridged = "0000:01:01.0";
        char link[256] = {};
        const ssize_t length = readlink(
            ("/sys/bus/pci/devices/" + bridged + "/iommu_group").c_str(), link, sizeof link - 1);
        std::string group = length > 0 ? std::string(link, static_cast<size_t>(length)) : "";
        group = group.substr(group.rfind('/') + 1);
        const std::string node = "/dev/vfio/" + group;
        expectSaid(report, runAsUser(nobody, nobody, {4242}, [] { return runChild("withheld"); }),
            "libvorda: " + bridged + ": cannot open IOMMU group " + group + " (" + node
                + "): Permission denied: the udev rule withholds the node from the group plxcard, "
                  "since the group also holds 0000:01:02.0 (1b36:0005, vfio-pci), which is not a "
                  "card and would be reached through the node too; put the card in a slot with an "
                  "IOMMU group of its own, or take that device out "
                + guide,
            "a member of plxcard, the node withheld for a PCI test device in the group");
        closeBesideAccesses(report);
        const UserRun atExit = runAsUser(0, 0, {}, [] { return runChild("exit-with-cards-open"); });
        std::printf("exit() with a card of each method open said: %s\n", atExit.stderrText.c_str());
        report.check(atExit.exited && atExit.exitCode == 0 && atExit.stderrText.empty(),
            "exit() with a resource-files card and then a VFIO card open ends cleanly (exit "
                + std::to_string(atExit.exitCode) + ")");
        return report.verdict();
    }
    std::printf("lockdown: %s", fileText("/sys/kernel/security/lockdown").c_str());
    std::printf("cmdline: %s", fileText("/proc/cmdline").c_str());
    std::printf("dmesg_restrict: %s", fileText("/proc/sys/kernel/dmesg_restrict").c_str());

    // Root reads the kernel's log and quotes it; uid 65534 may not read it.
    expectSaid(report, runAsUser(0, 0, {}, [] { return runChild("unplaced"); }),
        unplacedReason("the kernel's log: \"pci " + unplaced
            + ": BAR 1 [io  size 0x0080]: can't assign; no space\""),
        "root, the unplaced BAR");
    expectSaid(report, runAsUser(nobody, nobody, {}, [] { return runChild("unplaced"); }),
        unplacedReason("see the kernel's log: sudo dmesg | grep " + unplaced),
        "uid 65534, the unplaced BAR");

    // The line of the refused mapping, then the reason taken; then, at the close, the write that
    // would turn off again the decoding the open turned on (qboot leaves it off), which lockdown
    // refuses too.
    expectSaid(report, runAsUser(0, 0, {}, [] { return runChild("lockdown"); }),
        "libvorda: " + placed + ": cannot map /sys/bus/pci/devices/" + placed
            + "/resource0: Operation not permitted\n" + placed
            + ": kernel lockdown (lockdown=integrity on the kernel command line) forbids reading "
              "BAR 0; bind the card to vfio-pci to reach it "
            + guide + "libvorda: " + placed
            + ": cannot write the command register back to /sys/bus/pci/devices/" + placed
            + "/config: Operation not permitted; the card's decoding stays on",
        "root, a memory BAR under lockdown=");

    // One line, not one per resource file refused.
    const std::string notTaken = "libvorda: " + setForVfio
        + ": is set for vfio-pci (driver_override) but no driver holds it, so VFIO cannot reach "
          "it: "
          "vfio-pci takes no device outside an IOMMU group, and the kernel runs without an IOMMU "
          "(the card is in no group); turn on VT-d (Intel) or AMD-Vi (AMD) in the firmware setup "
          "and boot Intel machines with intel_iommu=on "
        + guide + "; or clear driver_override to reach it through its resource files";
    expectSaid(report, runAsUser(nobody, nobody, {}, [] { return runChild("set-for-vfio"); }),
        notTaken, "uid 65534, a card set for vfio-pci that vfio-pci could not take");
    expectSaid(report, runAsUser(0, 0, {}, [] { return runChild("set-for-vfio"); }), notTaken,
        "root, a card set for vfio-pci that vfio-pci could not take");
    return report.verdict();
}
