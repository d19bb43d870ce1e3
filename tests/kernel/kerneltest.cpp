// Runs inside the emulated machine as its only program: drives the real card library against
// model PLX 9052 cards (tests/cardserver) through the five exported functions and prints one line
// per check and a verdict line on the console, which the driver script reads.
//
// Usage: kerneltest CARDS IDENTITY RAMSIZE CARDGROUP files|vfio on|off
//   CARDS      how many model cards the machine has; card 0 at 0000:00:03.0 with 4 KiB of RAM,
//              card 1 at 0000:00:04.0 with RAMSIZE
//   IDENTITY   the first six bytes of card 0's RAM, as XX:XX:XX:XX:XX:XX
//   RAMSIZE    the length of card 1's RAM, the host's file, which it fills with byte i = i & 0x7f
//   CARDGROUP  the group whose members the card broker running beside it hands cards to
//   files      the cards are bound to no driver: reached through their resource files, and the
//              broker hands card 0 to a member through its resource file
//   vfio       the cards and the NVMe controller are bound to vfio-pci; the broker refuses the
//              controller, which is no card
//   on, off    the firmware left the cards' decoding on or off

#include "asuser.h"
#include "brokersessions.h"
#include "guestcheck.h"
#include "guestdevices.h"

#include <plx9052registers.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const char *const card0Folder = "/sys/bus/pci/devices/0000:00:03.0";
constexpr int32_t card0RamBytes = 4096;
// A chip-select base register takes every bit of its low half, and the EEPROM leaves it 0; the
// model decodes nothing by it.
constexpr int32_t selectBase0 = static_cast<int32_t>(plx9052::chipSelectBase(0));
constexpr int32_t selectBase1 = static_cast<int32_t>(plx9052::chipSelectBase(1));
constexpr int32_t rangeOffset = static_cast<int32_t>(plx9052::lasRange(1));
// Every word of the local registers, LAS0RR to CNTRL.
constexpr int32_t registerWords = static_cast<int32_t>(plx9052::CNTRL / 2 + 2);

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

std::string cardName(size_t index)
{
    return "card " + std::to_string(index);
}

// The host fills card 1's RAM with byte i = i & 0x7f, so no word of it reads FFFF.
uint16_t shmPattern(int32_t offset)
{
    return static_cast<uint16_t>((offset & 0x7f) | ((offset + 1) & 0x7f) << 8);
}

// The first three words of each card's RAM, as the host put them there.
using Identity = std::array<uint16_t, 3>;

// The range register the EEPROM loads for ramBytes of memory behind local space 1.
uint32_t ramRange(int32_t ramBytes)
{
    return ~static_cast<uint32_t>(ramBytes - 1) & plx9052::range::kMemoryMask;
}

void checkFinding(Report &report, int32_t cards)
{
    report.check(PLX9052_CountCards(plxVendor, plxDevice) == cards,
        std::to_string(cards) + " model cards counted under 10b5:9050");
    int32_t slot = 0;
    report.check(PLX9052_Open(&slot, plxVendor, plxDevice, cards, 0) == 0 && slot == 0,
        "no card " + std::to_string(cards) + " opens");
}

// A card's description, one field a line, name=value, by name.
std::map<std::string, std::string> fields(const char *description)
{
    std::map<std::string, std::string> byName;
    std::istringstream lines(description ? description : "");
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        byName[line.substr(0, equals)] = equals == std::string::npos ? "" : line.substr(equals + 1);
    }
    return byName;
}

// What the card list shows of cards 0 and 1 before either is opened: the chip's identity and
// regions, the method and driver, and the decoding the firmware left.
void checkListing(Report &report, const std::array<int32_t, 2> &ramBytes, bool vfio, bool decoding)
{
    for (int32_t i = 0; i < 2; ++i) {
        const char *description = PLX9052_DescribeCard(plxVendor, plxDevice, i);
        std::printf("card %d described as: %s\n", i, description ? description : "(none)");
        const std::map<std::string, std::string> expected = {
            {"address", i == 0 ? "0000:00:03.0" : "0000:00:04.0"},
            {"subsystem", "10b5:9050"},
            {"revision", "02"},
            {"method", vfio ? "vfio" : "resource files"},
            {"region0", "memory 128"},
            {"region1", "io 128"},
            {"region3", "memory " + std::to_string(ramBytes[i])},
            {"driver", vfio ? "vfio-pci" : ""},
            {"decoding", decoding ? "memory io" : "none"},
        };
        report.check(fields(description) == expected,
            cardName(static_cast<size_t>(i)) + " is listed with the chip's identity and regions, "
                + (vfio ? "through vfio-pci" : "through its resource files") + ", decoding "
                + (decoding ? "on" : "off"));
    }
}

// The first bytes of RAM say which card a handle reached, and so does the range register its
// EEPROM loaded, so a wrong order or a wrong BAR base fails here; the I/O and the memory path
// must agree on every register word.
void checkOrderAndPaths(Report &report, const std::array<Card, 2> &cards,
    const std::array<Identity, 2> &identities, const std::array<int32_t, 2> &ramBytes)
{
    for (size_t i = 0; i < cards.size(); ++i) {
        const std::string name = cardName(i);
        for (size_t word = 0; word < identities[i].size(); ++word) {
            const auto offset = static_cast<int32_t>(2 * word);
            report.checkWord(cards[i].read(ramRegion, offset), identities[i][word],
                "first bytes of RAM at " + at(name, ramRegion, offset));
        }
        const uint32_t range = ramRange(ramBytes[i]);
        for (int32_t region : {registerMemRegion, registerIoRegion}) {
            report.checkWord(cards[i].read(region, rangeOffset), static_cast<uint16_t>(range),
                "LAS1RR's low half sizes " + std::to_string(ramBytes[i]) + " bytes at "
                    + at(name, region, rangeOffset));
            report.checkWord(cards[i].read(region, rangeOffset + 2),
                static_cast<uint16_t>(range >> 16),
                "LAS1RR's high half at " + at(name, region, rangeOffset + 2));
        }
        for (int32_t word = 0; word < registerWords; ++word)
            report.checkWord(cards[i].read(registerMemRegion, 2 * word),
                cards[i].read(registerIoRegion, 2 * word),
                "memory path agrees with I/O path at " + name + " offset " + hex(2 * word));
    }
}

// Every register word of both cards, through memory.
std::vector<uint16_t> registerImage(const std::array<Card, 2> &cards)
{
    std::vector<uint16_t> words;
    for (const Card &card : cards)
        for (int32_t word = 0; word < registerWords; ++word)
            words.push_back(card.read(registerMemRegion, 2 * word));
    return words;
}

// Writes through one path, reads through the other; the neighbour words and the other card keep
// their values. The chip-select bases are given back afterwards.
void checkCrossWrites(Report &report, const std::array<Card, 2> &cards)
{
    for (size_t i = 0; i < cards.size(); ++i) {
        const Card &card = cards[i];
        const Card &other = cards[1 - i];
        const std::string name = cardName(i);
        const uint16_t base0 = card.read(registerMemRegion, selectBase0);
        const uint16_t base0High = card.read(registerMemRegion, selectBase0 + 2);
        const uint16_t base1 = card.read(registerMemRegion, selectBase1);
        const uint16_t base2 = card.read(registerMemRegion, selectBase1 + 4);
        const uint16_t otherBase0 = other.read(registerMemRegion, selectBase0);
        const uint16_t first = base0 ^ 0x5AA4;
        const uint16_t second = base1 ^ 0x3CC2;

        card.write(registerIoRegion, selectBase0, first);
        report.checkWord(card.read(registerMemRegion, selectBase0), first,
            "I/O write read through memory at " + at(name, registerMemRegion, selectBase0));
        report.checkWord(card.read(registerMemRegion, selectBase0 + 2), base0High,
            "neighbour of the I/O write unchanged at " + name + " offset " + hex(selectBase0 + 2));

        card.write(registerMemRegion, selectBase1, second);
        report.checkWord(card.read(registerIoRegion, selectBase1), second,
            "memory write read through I/O at " + at(name, registerIoRegion, selectBase1));
        report.checkWord(card.read(registerIoRegion, selectBase0), first,
            "neighbour of the memory write unchanged at " + name + " offset " + hex(selectBase0));
        report.checkWord(card.read(registerIoRegion, selectBase1 + 4), base2,
            "neighbour of the memory write unchanged at " + name + " offset "
                + hex(selectBase1 + 4));
        report.checkWord(other.read(registerMemRegion, selectBase0), otherBase0,
            "other card untouched by writes to " + name);

        card.write(registerMemRegion, selectBase0, base0);
        card.write(registerIoRegion, selectBase1, base1);
        report.checkWord(
            card.read(registerIoRegion, selectBase0), base0, "CS0BASE given back at " + name);
        report.checkWord(
            card.read(registerMemRegion, selectBase1), base1, "CS1BASE given back at " + name);
    }
}

// Accesses at the BAR's last byte, past its end, before its start or in a region without a BAR
// read FFFF and write nothing. A one-page mapping of a packed BAR also covers the next device's
// BARs, so a write that escaped would show in the other card's registers.
void checkBounds(Report &report, const std::array<Card, 2> &cards)
{
    const std::vector<uint16_t> before = registerImage(cards);
    const std::array<int32_t, 5> outside
        = {registerBytes - 1, registerBytes, registerBytes + 1, -1, -2};
    for (size_t i = 0; i < cards.size(); ++i) {
        const std::string name = cardName(i);
        for (int32_t region : {registerMemRegion, registerIoRegion}) {
            for (int32_t offset : outside) {
                report.checkWord(cards[i].read(region, offset), noValue,
                    "read outside the BAR at " + at(name, region, offset));
                cards[i].write(region, offset, 0xA5A4);
            }
        }
        for (int32_t region : {-1, 2, 4, 5, 6})
            report.checkWord(cards[i].read(region, 0), noValue,
                "read of a region without a BAR at " + at(name, region, 0));
    }
    report.check(registerImage(cards) == before,
        "writes outside the BARs left both cards' registers unchanged");
}

// Reads follow the host's pattern; writes land on card 1's RAM, which the card server keeps in
// the host's file, and the host compares that with its copy afterwards. Each write is announced
// for that comparison.
void checkSharedMemory(Report &report, int32_t shmLength)
{
    Card shm(plxVendor, plxDevice, 1);
    report.check(shm.isOpen(), "card 1 opens");
    if (!shm.isOpen())
        return;
    const std::string name = cardName(1);
    for (int32_t offset : {0, 1, 0x1233, shmLength - 2})
        report.checkWord(shm.read(ramRegion, offset), shmPattern(offset),
            "host pattern read at " + at(name, ramRegion, offset));

    const std::array<std::pair<int32_t, uint16_t>, 3> writes
        = {{{0x1000, 0xA55A}, {0x2001, 0xC33C}, {shmLength - 2, 0x9669}}};
    for (auto [offset, value] : writes) {
        shm.write(ramRegion, offset, value);
        std::printf("KERNELTEST SHM-WRITE %#x %#06x\n", static_cast<unsigned>(offset), value);
    }
    for (int32_t offset : {shmLength - 1, shmLength, -1}) {
        report.checkWord(shm.read(ramRegion, offset), noValue,
            "read outside the BAR at " + at(name, ramRegion, offset));
        shm.write(ramRegion, offset, 0);
    }
    for (auto [offset, value] : writes)
        report.checkWord(shm.read(ramRegion, offset), value,
            "write read back at " + at(name, ramRegion, offset));
    report.checkWord(shm.read(ramRegion, 0x1002), shmPattern(0x1002),
        "neighbour of the write unchanged at " + at(name, ramRegion, 0x1002));
}

// What a member of the card group may do on card 0, each a bit of the child's exit code when it
// fails.
enum GroupFailure : int {
    kOtherBarFileOpens = 1,
    kRamFileOpens = 2,
    kCardRefused = 4,
    kIdentityUnread = 8,
    kWriteNotReadBack = 16,
    kOtherBarNotRefused = 32,
};

int asGroupMember(const Identity &identity)
{
    int failures = 0;
    for (int index : {registerMemRegion, registerIoRegion}) {
        for (int flags : {O_RDONLY, O_RDWR}) {
            const std::string path = std::string(card0Folder) + "/resource" + std::to_string(index);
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
    const std::string ramFile = std::string(card0Folder) + "/resource" + std::to_string(ramRegion);
    const int file = open(ramFile.c_str(), O_RDWR | O_CLOEXEC);
    if (file >= 0 || errno != EACCES)
        failures |= kRamFileOpens;
    if (file >= 0)
        close(file);

    const Card card(plxVendor, plxDevice, 0);
    if (!card.isOpen())
        return failures | kCardRefused;
    for (size_t word = 0; word < identity.size(); ++word)
        if (card.read(ramRegion, static_cast<int32_t>(2 * word)) != identity[word])
            failures |= kIdentityUnread;
    constexpr int32_t scratch = 0x100;
    for (uint16_t value : {uint16_t(0x5AA5), uint16_t(0xA55A)}) {
        card.write(ramRegion, scratch, value);
        if (card.read(ramRegion, scratch) != value)
            failures |= kWriteNotReadBack;
    }
    if (!card.takeError().empty())
        failures |= kWriteNotReadBack;
    const uint16_t bar0 = card.read(registerMemRegion, 0);
    const std::string reason = card.takeError();
    std::printf("read of BAR 0 in the group: %04x, %s\n", bar0, reason.c_str());
    if (bar0 != noValue || reason.find("BAR 0") == std::string::npos
        || reason.find(std::strerror(EACCES)) == std::string::npos)
        failures |= kOtherBarNotRefused;
    return failures;
}

// A user other than root may not open the device files, and the broker refuses a user outside the
// card group: Open fails and says why on stderr. A member is handed card 0's region 3 and nothing
// else of it; the broker hands out no NVMe controller, which is no card.
void checkUserAccess(Report &report, gid_t cardGroup, bool member, const Identity &identity)
{
    const UserRun denied = runAsUser(nobody, nobody, {}, [] {
        int32_t slot = 0;
        return PLX9052_Open(&slot, plxVendor, plxDevice, 0, 0) == 0 && slot == 0 ? 0 : 1;
    });
    std::printf("open of card 0 as uid %u said: %s\n", nobody, denied.stderrText.c_str());
    report.check(denied.exited && denied.exitCode == 0,
        "open of card 0 as uid 65534 fails and leaves the slot empty");
    report.check(denied.stderrText.find("the card broker hands cards to members of the group")
            != std::string::npos,
        "its stderr gives the broker's reason: the user is not in the card group");

    if (!member) {
        const UserRun refused = runAsUser(nobody, nobody, {cardGroup}, [] {
            const Card card(qemuVendor, nvmeDevice, 0);
            return card.isOpen() ? 1 : 0;
        });
        std::printf("open of the NVMe controller in group %u said: %s\n", cardGroup,
            refused.stderrText.c_str());
        report.check(refused.exited && refused.exitCode == 0
                && refused.stderrText.find("not a PLX 9052 card") != std::string::npos,
            "the NVMe controller is refused to uid 65534 in group " + std::to_string(cardGroup)
                + ": the broker hands out nothing but cards");
        return;
    }

    const UserRun run
        = runAsUser(nobody, nobody, {cardGroup}, [&identity] { return asGroupMember(identity); });
    if (!run.stderrText.empty())
        std::printf("card 0 in group %u said: %s\n", cardGroup, run.stderrText.c_str());
    const std::string who = " for uid 65534 in group " + std::to_string(cardGroup);
    const auto passed = [&](int failure) { return run.exited && !(run.exitCode & failure); };
    report.check(passed(kOtherBarFileOpens),
        "card 0's register BAR files (resource0, resource1) refused with EACCES" + who);
    report.check(passed(kRamFileOpens),
        "card 0's resource3 too refused with EACCES: no file is given to the group" + who);
    report.check(passed(kCardRefused), "card 0 opens, handed over by the broker" + who);
    report.check(passed(kIdentityUnread), "region 3 reads the first bytes of card 0's RAM" + who);
    report.check(passed(kWriteNotReadBack),
        "region 3 takes two words and reads them back, no reason taken" + who);
    report.check(
        passed(kOtherBarNotRefused), "a read of BAR 0 reads FFFF and its reason says EACCES" + who);
    report.check(untilNoSession("0000:00:03.0"),
        "the broker took card 0 back once the member's process had ended");
}

} // namespace

int main(int argc, char **argv)
{
    Mac firstBytes {};
    const std::string method = argc == 7 ? argv[5] : "";
    const std::string decoding = argc == 7 ? argv[6] : "";
    if ((method != "files" && method != "vfio") || (decoding != "on" && decoding != "off")
        || std::atol(argv[1]) < 2 || !parseMac(argv[2], firstBytes) || std::atol(argv[3]) <= 2
        || std::atol(argv[4]) <= 0) {
        std::printf("KERNELTEST FAIL: usage: kerneltest CARDS IDENTITY RAMSIZE CARDGROUP "
                    "files|vfio on|off\n");
        return EXIT_FAILURE;
    }
    const auto cardCount = static_cast<int32_t>(std::atol(argv[1]));
    const auto shmLength = static_cast<int32_t>(std::atol(argv[3]));
    const auto cardGroup = static_cast<gid_t>(std::atol(argv[4]));
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::array<Identity, 2> identities
        = {Identity {macWord(firstBytes, 0), macWord(firstBytes, 2), macWord(firstBytes, 4)},
            Identity {shmPattern(0), shmPattern(2), shmPattern(4)}};

    Report report("KERNELTEST");
    checkFinding(report, cardCount);
    checkListing(report, {card0RamBytes, shmLength}, method == "vfio", decoding == "on");
    checkUserAccess(report, cardGroup, method == "files", identities[0]);
    {
        std::array<Card, 2> cards = {Card(plxVendor, plxDevice, 0), Card(plxVendor, plxDevice, 1)};
        report.check(cards[0].isOpen() && cards[1].isOpen(), "cards 0 and 1 open");
        if (cards[0].isOpen() && cards[1].isOpen()) {
            checkOrderAndPaths(report, cards, identities, {card0RamBytes, shmLength});
            checkCrossWrites(report, cards);
            checkBounds(report, cards);
        }
    }
    checkSharedMemory(report, shmLength);
    return report.verdict();
}
