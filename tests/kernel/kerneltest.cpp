// Runs inside the emulated machine as its only program: drives the real card library against
// the emulated devices through the five exported functions and prints one line per check and a
// verdict line on the console, which the driver script reads.
//
// Usage: kerneltest MAC0 MAC1 SHMSIZE CARDGROUP [carrier]
//   MAC0, MAC1  station addresses of the rtl8139 at the lower and the higher PCI address
//   SHMSIZE     length of the ivshmem shared-memory BAR (the host file)
//   CARDGROUP   the group whose members the card broker running beside it hands cards to
//   carrier     the broker hands out the TPCI200 carrier; without it, the rtl8139s are bound to
//               vfio-pci, and the broker hands out no rtl8139, which is no card

#include "asuser.h"
#include "guestcheck.h"
#include "guestdevices.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The TPCI200 carrier (guestcheck.h), at the address the driver script gives it.
const char *const carrierFolder = "/sys/bus/pci/devices/0000:00:06.0";
constexpr int32_t plxVendor = 0x10B5;
constexpr int32_t plxDevice = 0x9050;
// The rtl8139's register BARs, each this long.
constexpr int32_t rtlBarLength = 0x100;

std::string hex(long value)
{
    char text[24];
    std::snprintf(text, sizeof text, value < 0 ? "-%#lx" : "%#lx", value < 0 ? -value : value);
    return text;
}

std::string at(const std::string &card, int32_t region, int32_t offset)
{
    return card + " region " + std::to_string(region) + " offset " + hex(offset);
}

// The host fills the shared file with byte i = i & 0x7f, so no word of it reads FFFF.
uint16_t shmPattern(int32_t offset)
{
    return static_cast<uint16_t>((offset & 0x7f) | ((offset + 1) & 0x7f) << 8);
}

void checkFinding(Report &report)
{
    report.check(PLX9052_CountCards(rtlVendor, rtlDevice) == 2, "two rtl8139 counted");
    report.check(PLX9052_CountCards(shmVendor, shmDevice) == 1, "one ivshmem counted");
    report.check(PLX9052_CountCards(plxVendor, plxDevice) == 0, "no 10b5:9050 counted");
    int32_t slot = 0;
    report.check(PLX9052_Open(&slot, rtlVendor, rtlDevice, 2, 0) == 0, "no third rtl8139 opens");
}

// The station address says which device a handle reached, so a wrong order or a wrong BAR
// base fails here; the I/O and the memory path must agree on every register read.
void checkOrderAndPaths(
    Report &report, const std::array<Card, 2> &cards, const std::array<Mac, 2> &macs)
{
    const std::array<int32_t, 7> registers = {0x00, 0x02, 0x04, 0x40, 0x42, 0x44, 0x46};
    for (size_t i = 0; i < cards.size(); ++i) {
        const std::string name = "rtl8139 card " + std::to_string(i);
        for (size_t offset = 0; offset < macs[i].size(); offset += 2) {
            report.checkWord(cards[i].read(rtlIoRegion, offset), macWord(macs[i], offset),
                "station address " + at(name, rtlIoRegion, offset));
            report.checkWord(cards[i].read(rtlMemRegion, offset), macWord(macs[i], offset),
                "station address " + at(name, rtlMemRegion, offset));
        }
        for (int32_t offset : registers)
            report.checkWord(cards[i].read(rtlMemRegion, offset),
                cards[i].read(rtlIoRegion, offset),
                "memory path agrees with I/O path at " + name + " offset " + hex(offset));
    }
}

std::vector<uint16_t> stationWords(const std::array<Card, 2> &cards)
{
    std::vector<uint16_t> words;
    for (const Card &card : cards)
        for (int32_t offset = 0; offset < 6; offset += 2)
            words.push_back(card.read(rtlIoRegion, offset));
    return words;
}

// Writes through one path, reads through the other; the neighbour words and the other card keep
// their values. The station address is given back afterwards.
void checkCrossWrites(
    Report &report, const std::array<Card, 2> &cards, const std::array<Mac, 2> &macs)
{
    for (size_t i = 0; i < cards.size(); ++i) {
        const Card &card = cards[i];
        const Card &other = cards[1 - i];
        const std::string name = "rtl8139 card " + std::to_string(i);
        const uint16_t first = macWord(macs[i], 0) ^ 0x5AA5;
        const uint16_t second = macWord(macs[i], 2) ^ 0x3CC3;

        card.write(rtlIoRegion, 0, first);
        report.checkWord(card.read(rtlMemRegion, 0), first,
            "I/O write read through memory at " + name + " offset 0");
        report.checkWord(card.read(rtlMemRegion, 2), macWord(macs[i], 2),
            "neighbour of the I/O write unchanged at " + name + " offset 2");

        card.write(rtlMemRegion, 2, second);
        report.checkWord(card.read(rtlIoRegion, 2), second,
            "memory write read through I/O at " + name + " offset 2");
        report.checkWord(card.read(rtlIoRegion, 0), first,
            "neighbour of the memory write unchanged at " + name + " offset 0");
        report.checkWord(card.read(rtlIoRegion, 4), macWord(macs[i], 4),
            "neighbour of the memory write unchanged at " + name + " offset 4");
        report.checkWord(other.read(rtlIoRegion, 0), macWord(macs[1 - i], 0),
            "other card untouched by writes to " + name);

        card.write(rtlIoRegion, 0, macWord(macs[i], 0));
        card.write(rtlMemRegion, 2, macWord(macs[i], 2));
        report.checkWord(card.read(rtlMemRegion, 0), macWord(macs[i], 0),
            "station address given back at " + name + " offset 0");
        report.checkWord(card.read(rtlIoRegion, 2), macWord(macs[i], 2),
            "station address given back at " + name + " offset 2");
    }
}

// Accesses at the BAR's last byte, past its end, before its start or in a region without a BAR
// read FFFF and write nothing. A one-page mapping of a packed BAR also covers the next device's
// registers, so a write that escaped would show in the other card's station address.
void checkBounds(Report &report, const std::array<Card, 2> &cards)
{
    const std::vector<uint16_t> before = stationWords(cards);
    const std::array<int32_t, 5> outside
        = {rtlBarLength - 1, rtlBarLength, rtlBarLength + 1, -1, -2};
    for (size_t i = 0; i < cards.size(); ++i) {
        const std::string name = "rtl8139 card " + std::to_string(i);
        for (int32_t region : {rtlIoRegion, rtlMemRegion}) {
            for (int32_t offset : outside) {
                report.checkWord(cards[i].read(region, offset), noValue,
                    "read outside the BAR at " + at(name, region, offset));
                cards[i].write(region, offset, 0);
            }
        }
        for (int32_t region : {-1, 2, 5, 6})
            report.checkWord(cards[i].read(region, 0), noValue,
                "read of a region without a BAR at " + at(name, region, 0));
    }
    report.check(stationWords(cards) == before,
        "writes outside the BARs left both station addresses unchanged");
}

// Reads follow the host's pattern; writes land on the shared file, which the host compares with
// its copy afterwards. Each write is announced for that comparison.
void checkSharedMemory(Report &report, int32_t shmLength)
{
    Card shm(shmVendor, shmDevice, 0);
    report.check(shm.isOpen(), "ivshmem opens");
    if (!shm.isOpen())
        return;
    const std::string name = "ivshmem";
    for (int32_t offset : {0, 1, 0x1233, shmLength - 2})
        report.checkWord(shm.read(shmRegion, offset), shmPattern(offset),
            "host pattern read at " + at(name, shmRegion, offset));

    const std::array<std::pair<int32_t, uint16_t>, 3> writes
        = {{{0x1000, 0xA55A}, {0x2001, 0xC33C}, {shmLength - 2, 0x9669}}};
    for (auto [offset, value] : writes) {
        shm.write(shmRegion, offset, value);
        std::printf("KERNELTEST SHM-WRITE %#x %#06x\n", static_cast<unsigned>(offset), value);
    }
    for (int32_t offset : {shmLength - 1, shmLength, -1}) {
        report.checkWord(shm.read(shmRegion, offset), noValue,
            "read outside the BAR at " + at(name, shmRegion, offset));
        shm.write(shmRegion, offset, 0);
    }
    for (auto [offset, value] : writes)
        report.checkWord(shm.read(shmRegion, offset), value,
            "write read back at " + at(name, shmRegion, offset));
    report.checkWord(shm.read(shmRegion, 0x1002), shmPattern(0x1002),
        "neighbour of the write unchanged at " + at(name, shmRegion, 0x1002));
}

// What a member of the card group may do on the carrier, each a bit of the child's exit code
// when it fails.
enum GroupFailure : int {
    kOtherBarFileOpens = 1,
    kBar3FileOpens = 2,
    kCardRefused = 4,
    kIdentityUnread = 8,
    kWriteNotReadBack = 16,
    kOtherBarNotRefused = 32,
};

int asGroupMember()
{
    int failures = 0;
    for (int index : {0, 1, 2, 4, 5}) {
        for (int flags : {O_RDONLY, O_RDWR}) {
            const std::string path
                = std::string(carrierFolder) + "/resource" + std::to_string(index);
            const int file = open(path.c_str(), flags | O_CLOEXEC);
            if (file >= 0 || errno != EACCES) {
                std::printf("%s opened for %s: %s\n", path.c_str(),
                    flags == O_RDONLY ? "reading" : "writing",
                    file >= 0 ? "granted" : std::strerror(errno));
                failures |= kOtherBarFileOpens;
            }
            if (file >= 0)
                close(file);
        }
    }
    // No file is given to the group: region 3 comes from the broker, the file stays root's.
    const std::string bar3 = std::string(carrierFolder) + "/resource3";
    const int file = open(bar3.c_str(), O_RDWR | O_CLOEXEC);
    if (file >= 0 || errno != EACCES)
        failures |= kBar3FileOpens;
    if (file >= 0)
        close(file);

    const Card card(carrierVendor, carrierDevice, 0);
    if (!card.isOpen())
        return failures | kCardRefused;
    if (!carrierIdentityRead(card))
        failures |= kIdentityUnread;
    if (!carrierRegisterWrittenBack(card))
        failures |= kWriteNotReadBack;
    if (!card.takeError().empty())
        failures |= kWriteNotReadBack;
    const uint16_t bar0 = card.read(0, 0);
    const std::string reason = card.takeError();
    std::printf("read of BAR 0 in the group: %04x, %s\n", bar0, reason.c_str());
    if (bar0 != noValue || reason.find("BAR 0") == std::string::npos
        || reason.find(std::strerror(EACCES)) == std::string::npos)
        failures |= kOtherBarNotRefused;
    return failures;
}

// A user other than root may not open the device files, and the broker refuses a user outside the
// card group: Open fails and says why on stderr. A member is handed the carrier's region 3 and
// nothing else of it; the broker hands out no rtl8139, which is no card.
void checkUserAccess(Report &report, gid_t cardGroup, bool carrierGranted)
{
    const UserRun denied = runAsUser(nobody, nobody, {}, [] {
        int32_t slot = 0;
        return PLX9052_Open(&slot, rtlVendor, rtlDevice, 0, 0) == 0 && slot == 0 ? 0 : 1;
    });
    std::printf("open of card 0 as uid %u said: %s\n", nobody, denied.stderrText.c_str());
    report.check(denied.exited && denied.exitCode == 0,
        "open of card 0 as uid 65534 fails and leaves the slot empty");
    report.check(denied.stderrText.find("the card broker hands cards to members of the group")
            != std::string::npos,
        "its stderr gives the broker's reason: the user is not in the card group");

    if (!carrierGranted) {
        const UserRun refused = runAsUser(nobody, nobody, {cardGroup}, [] {
            const Card card(rtlVendor, rtlDevice, 1);
            return card.isOpen() ? 1 : 0;
        });
        std::printf("open of card 1 in group %u said: %s\n", cardGroup, refused.stderrText.c_str());
        report.check(refused.exited && refused.exitCode == 0
                && refused.stderrText.find("not a PLX 9052 card") != std::string::npos,
            "card 1, an rtl8139, is refused to uid 65534 in group " + std::to_string(cardGroup)
                + ": the broker hands out nothing but cards");
        return;
    }

    const UserRun member = runAsUser(nobody, nobody, {cardGroup}, asGroupMember);
    if (!member.stderrText.empty())
        std::printf("the carrier in group %u said: %s\n", cardGroup, member.stderrText.c_str());
    const std::string who = " for uid 65534 in group " + std::to_string(cardGroup);
    const auto passed = [&](int failure) { return member.exited && !(member.exitCode & failure); };
    report.check(
        passed(kOtherBarFileOpens), "every other carrier BAR file refused with EACCES" + who);
    report.check(passed(kBar3FileOpens),
        "the carrier's resource3 too refused with EACCES: no file is given to the group" + who);
    report.check(passed(kCardRefused), "the carrier opens, handed over by the broker" + who);
    report.check(passed(kIdentityUnread), "region 3 reads the IP module's ID PROM" + who);
    report.check(passed(kWriteNotReadBack),
        "region 3 writes mode register 1 and reads it back, no reason taken" + who);
    report.check(
        passed(kOtherBarNotRefused), "a read of BAR 0 reads FFFF and its reason says EACCES" + who);
}

} // namespace

int main(int argc, char **argv)
{
    std::array<Mac, 2> macs {};
    const bool carrierGranted = argc == 6 && std::strcmp(argv[5], "carrier") == 0;
    if ((argc != 5 && !carrierGranted) || !parseMac(argv[1], macs[0]) || !parseMac(argv[2], macs[1])
        || std::atol(argv[3]) <= 2 || std::atol(argv[4]) <= 0) {
        std::printf("KERNELTEST FAIL: usage: kerneltest MAC0 MAC1 SHMSIZE CARDGROUP [carrier]\n");
        return EXIT_FAILURE;
    }
    const auto shmLength = static_cast<int32_t>(std::atol(argv[3]));
    const auto cardGroup = static_cast<gid_t>(std::atol(argv[4]));
    setvbuf(stdout, nullptr, _IOLBF, 0);

    Report report("KERNELTEST");
    checkFinding(report);
    checkUserAccess(report, cardGroup, carrierGranted);
    {
        std::array<Card, 2> cards = {Card(rtlVendor, rtlDevice, 0), Card(rtlVendor, rtlDevice, 1)};
        report.check(cards[0].isOpen() && cards[1].isOpen(), "both rtl8139 open");
        if (cards[0].isOpen() && cards[1].isOpen()) {
            checkOrderAndPaths(report, cards, macs);
            checkCrossWrites(report, cards, macs);
            checkBounds(report, cards);
        }
    }
    checkSharedMemory(report, shmLength);
    return report.verdict();
}
