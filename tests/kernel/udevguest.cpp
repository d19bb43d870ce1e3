// Runs inside the emulated machine after udev has applied our rule: a member of the rule's
// group opens the board through the real card library and reads its region 3, and a user
// outside the group is refused. Prints one line per check and a verdict line.
//
// Usage: udevguest VENDOR DEVICE GROUPNAME
//   VENDOR, DEVICE  the IDs (hexadecimal) that the rule was given for the emulated board
//   GROUPNAME       the group that the rule gives the board's files to

#include "asuser.h"
#include "plx9052.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <string>

namespace {

constexpr uid_t nobody = 65534;
constexpr int32_t region = 3;
// The IP-OCTAL module in the board's first slot shows its ID PROM in region 3 from 0x80, one
// byte a word: "IPAC", the maker (0xF0) and the model (0x22).
constexpr int32_t idPromOffset = 0x80;
constexpr std::array<uint16_t, 6> idProm = {'I', 'P', 'A', 'C', 0xF0, 0x22};

int failures = 0;

void check(bool ok, const std::string &what)
{
    std::printf("CHECK %s: %s\n", ok ? "ok" : "FAIL", what.c_str());
    failures += ok ? 0 : 1;
}

// 0 when the board counts once, opens as card 0 and its ID PROM reads back; else the step
// that failed (1 count, 2 open, 3 read).
int openAndRead(int32_t vendor, int32_t device)
{
    if (PLX9052_CountCards(vendor, device) != 1)
        return 1;
    int32_t handle = 0;
    if (PLX9052_Open(&handle, vendor, device, 0, 0) == 0)
        return 2;
    int result = 0;
    for (size_t i = 0; i < idProm.size(); ++i) {
        const auto word = static_cast<uint16_t>(
            PLX9052_ReadWord(handle, region, idPromOffset + 2 * static_cast<int32_t>(i)));
        if (word != idProm[i]) {
            std::fprintf(stderr, "word %zu of the ID PROM is %04x, not %04x\n", i, word, idProm[i]);
            result = 3;
        }
    }
    PLX9052_Close(handle);
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::printf("UDEVTEST FAIL: usage: udevguest VENDOR DEVICE GROUPNAME\n");
        return EXIT_FAILURE;
    }
    const auto vendor = static_cast<int32_t>(std::strtol(argv[1], nullptr, 16));
    const auto device = static_cast<int32_t>(std::strtol(argv[2], nullptr, 16));
    const group *cardGroup = getgrnam(argv[3]);
    if (!cardGroup) {
        std::printf("UDEVTEST FAIL: no group %s\n", argv[3]);
        return EXIT_FAILURE;
    }
    const gid_t gid = cardGroup->gr_gid;

    const auto run = [vendor, device] { return openAndRead(vendor, device); };
    const UserRun member = runAsUser(nobody, nobody, {gid}, run);
    std::printf("as uid %u in group %s: exit %d, said: %s\n", nobody, argv[3], member.exitCode,
        member.stderrText.c_str());
    check(member.exited && member.exitCode == 0,
        "a member of " + std::string(argv[3])
            + " opens the board and reads its ID PROM in region 3");

    const UserRun outsider = runAsUser(nobody, nobody, {}, run);
    std::printf("as uid %u outside the group: exit %d, said: %s\n", nobody, outsider.exitCode,
        outsider.stderrText.c_str());
    check(outsider.exited && outsider.exitCode == 2
            && outsider.stderrText.find("Permission denied") != std::string::npos,
        "a user outside the group counts the board but may not open it");

    if (failures != 0) {
        std::printf("UDEVTEST FAIL: %d failed\n", failures);
        return EXIT_FAILURE;
    }
    std::printf("UDEVTEST PASS\n");
    return EXIT_SUCCESS;
}
