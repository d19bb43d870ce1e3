// Runs inside the emulated machine, after udev has handled the events of a step: what a member of
// the rules' group reaches and what a user outside it reaches, each in a process of its own. One
// line tells it, for the driver script to compare with what the step must give.
//
//   udevguest cards STEP VENDOR DEVICE GROUPNAME
// Through the real card library, by whichever access method it takes for each card: the member
// opens every card counted, reads region 3 (the ID PROM) and writes it (a register written and
// read back); the outsider opens what it can.
//   UDEVTEST SEEN STEP cards member: 3 of 3 read and written; outsider: 0 opened
//
//   udevguest node STEP GROUPNAME NODE
// Both open the VFIO group node NODE.
//   UDEVTEST SEEN STEP node member: opens; outsider: refused
//
// VENDOR and DEVICE are the IDs (hexadecimal) that the rules were given for the emulated cards,
// GROUPNAME the group that the rules give the cards to.

#include "asuser.h"
#include "guestcheck.h"
#include "guestdevices.h"
#include "plx9052.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The child's exit code: how many cards were opened, and, when asked, also read and written.
int workCards(int32_t vendor, int32_t device, bool readAndWrite)
{
    const int32_t count = PLX9052_CountCards(vendor, device);
    int worked = 0;
    for (int32_t index = 0; index < count; ++index) {
        const Card card(vendor, device, index);
        if (!card.isOpen())
            continue;
        if (!readAndWrite) {
            ++worked;
        } else if (!carrierIdentityRead(card)) {
            std::fprintf(stderr, "card %d: region 3 does not read the ID PROM\n", index);
        } else if (!carrierRegisterWrittenBack(card)) {
            std::fprintf(
                stderr, "card %d: a register written in region 3 does not read back\n", index);
        } else {
            ++worked;
        }
    }
    return worked;
}

enum NodeResult { opens, refused, absent, otherError };

const char *nodeWord(int result)
{
    switch (result) {
    case opens:
        return "opens";
    case refused:
        return "refused";
    case absent:
        return "absent";
    default:
        return "fails";
    }
}

int openNode(const std::string &node)
{
    const int fd = open(node.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        return opens;
    }
    std::fprintf(stderr, "%s: %s\n", node.c_str(), std::strerror(errno));
    return errno == EACCES ? refused : errno == ENOENT ? absent : otherError;
}

std::vector<gid_t> membersGroups(const char *name)
{
    const group *cardGroup = getgrnam(name);
    if (!cardGroup) {
        std::printf("UDEVTEST FAIL: no group %s\n", name);
        std::exit(EXIT_FAILURE);
    }
    return {cardGroup->gr_gid};
}

void showSaid(const std::string &step, const char *who, const UserRun &run)
{
    if (!run.stderrText.empty())
        std::printf("%s %s said:\n%s\n", step.c_str(), who, run.stderrText.c_str());
}

} // namespace

int main(int argc, char *argv[])
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "cards" && argc == 6) {
        const std::string step = argv[2];
        const auto vendor = static_cast<int32_t>(std::strtol(argv[3], nullptr, 16));
        const auto device = static_cast<int32_t>(std::strtol(argv[4], nullptr, 16));
        const std::vector<gid_t> member = membersGroups(argv[5]);
        const UserRun memberRun
            = runAsUser(nobody, nobody, member, [=] { return workCards(vendor, device, true); });
        showSaid(step, "member", memberRun);
        const UserRun outsiderRun
            = runAsUser(nobody, nobody, {}, [=] { return workCards(vendor, device, false); });
        std::printf(
            "UDEVTEST SEEN %s cards member: %d of %d read and written; outsider: %d opened\n",
            step.c_str(), memberRun.exited ? memberRun.exitCode : -1,
            PLX9052_CountCards(vendor, device), outsiderRun.exited ? outsiderRun.exitCode : -1);
        return EXIT_SUCCESS;
    }
    if (command == "node" && argc == 5) {
        const std::string step = argv[2];
        const std::vector<gid_t> member = membersGroups(argv[3]);
        const std::string node = argv[4];
        const UserRun memberRun = runAsUser(nobody, nobody, member, [&] { return openNode(node); });
        showSaid(step, "member", memberRun);
        const UserRun outsiderRun = runAsUser(nobody, nobody, {}, [&] { return openNode(node); });
        std::printf("UDEVTEST SEEN %s node member: %s; outsider: %s\n", step.c_str(),
            nodeWord(memberRun.exited ? memberRun.exitCode : otherError),
            nodeWord(outsiderRun.exited ? outsiderRun.exitCode : otherError));
        return EXIT_SUCCESS;
    }
    std::printf("UDEVTEST FAIL: usage: udevguest cards STEP VENDOR DEVICE GROUPNAME | "
                "udevguest node STEP GROUPNAME NODE\n");
    return EXIT_FAILURE;
}
