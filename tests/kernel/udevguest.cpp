// Runs inside the emulated machine, after udev has handled the events of a step and with the card
// broker running: what a member of the card group reaches through the real card library (which
// asks the broker for what it cannot open itself), and what a user outside the group reaches, each
// in a process of its own, on model PLX 9052 cards, whose region 3 is RAM. One line tells it, for
// the driver script to compare with what the step must give.
//
//   udevguest words STEP VENDOR DEVICE GROUPNAME
// The member opens every card counted, writes two words of region 3 and reads them back; the
// outsider opens what it can.
//   UDEVTEST SEEN STEP words member: 2 of 2 written and read back; outsider: 0 opened
//
//   udevguest root STEP VENDOR DEVICE
// As words' member, in this process as root: the library reaches every card itself, asking no
// broker, and closes each before the line.
//   UDEVTEST SEEN STEP root: 2 of 2 written and read back
//
//   udevguest refused STEP VENDOR DEVICE GROUPNAME INDEX
// The member opens card INDEX, which must fail; the line gives the library's reason.
//   UDEVTEST SEEN STEP refused: libvorda: 0000:02:01.0: shares IOMMU group 5 with ...
//
//   udevguest hold STEP VENDOR DEVICE GROUPNAME INDEX FIFO [OTHER]
// The member opens card INDEX and keeps two words in its region 3, says so, and holds it until a
// line comes on FIFO; then, with OTHER (a PCI address in the card's IOMMU group), tries every way
// its descriptors could reach OTHER: the group node, and the request for OTHER's device on each
// descriptor it holds; and keeps two words in the card again.
//   UDEVTEST HELD STEP pid 123: opened
//   UDEVTEST SEEN STEP holder: group node refused; 0 of 4 descriptors reach 0000:02:02.0; card kept
//   words
//
//   udevguest ask STEP GROUPNAME ADDRESS METHOD
// The member asks the broker itself for the device ADDRESS by METHOD (resource or vfio), as the
// library would, and the line gives the broker's answer and whether a descriptor came with it.
//   UDEVTEST SEEN STEP answer: refused is held by the driver vfio-pci, ...; no descriptor
//
// VENDOR and DEVICE are the cards' IDs (hexadecimal), GROUPNAME the card group.

#include "asuser.h"
#include "guestcheck.h"
#include "guestdevices.h"
#include "plx9052.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/vfio.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Region 3 (the local space's RAM) keeps two words written to it, each of its own to the card.
bool wordsKept(const Card &card, int32_t index)
{
    constexpr int32_t region = 3;
    const auto first = static_cast<uint16_t>(0x5AA5 ^ index);
    const auto second = static_cast<uint16_t>(0xC33C ^ index);
    card.write(region, 0x10, first);
    card.write(region, 0x12, second);
    return card.read(region, 0x10) == first && card.read(region, 0x12) == second;
}

// The child's exit code: how many cards were opened, and, when asked, also kept the words written.
int workRam(int32_t vendor, int32_t device, bool write)
{
    const int32_t count = PLX9052_CountCards(vendor, device);
    int worked = 0;
    for (int32_t index = 0; index < count; ++index) {
        const Card card(vendor, device, index);
        if (!card.isOpen())
            continue;
        if (!write)
            ++worked;
        else if (wordsKept(card, index))
            ++worked;
        else
            std::fprintf(stderr, "card %d: region 3 does not keep the words written\n", index);
    }
    return worked;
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

// The IOMMU group node of the device at address, from its sysfs link.
std::string groupNode(const std::string &address)
{
    char target[256] = {};
    const std::string link = "/sys/bus/pci/devices/" + address + "/iommu_group";
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0)
        return {};
    const std::string path(target, static_cast<std::size_t>(length));
    return "/dev/vfio/" + path.substr(path.rfind('/') + 1);
}

// How many of this process's descriptors hand out other's device when asked as a group would.
int descriptorsReaching(const std::string &other, int &held)
{
    held = 0;
    int reaching = 0;
    DIR *folder = opendir("/proc/self/fd");
    if (!folder)
        return -1;
    std::vector<int> descriptors;
    while (const dirent *entry = readdir(folder))
        if (entry->d_name[0] != '.')
            descriptors.push_back(std::atoi(entry->d_name));
    closedir(folder);
    for (const int descriptor : descriptors) {
        if (descriptor <= STDERR_FILENO)
            continue;
        ++held;
        const int device = ioctl(descriptor, VFIO_GROUP_GET_DEVICE_FD, other.c_str());
        if (device >= 0) {
            ++reaching;
            close(device);
        }
    }
    return reaching;
}

int holdCard(const std::string &step, int32_t vendor, int32_t device, int32_t index,
    const std::string &fifo, const std::string &other)
{
    PLX9052_CountCards(vendor, device);
    const Card card(vendor, device, index);
    const bool read = card.isOpen() && wordsKept(card, index);
    std::printf("UDEVTEST HELD %s pid %d: %s\n", step.c_str(), static_cast<int>(getpid()),
        read ? "opened" : "not opened");
    std::fflush(stdout);
    if (!read)
        return EXIT_FAILURE;
    // Opened for reading blocks until the script opens it for writing, and reads until it writes.
    char line[64];
    const int commands = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    if (commands < 0 || ::read(commands, line, sizeof line) <= 0)
        return EXIT_FAILURE;
    close(commands);
    if (other.empty())
        return EXIT_SUCCESS;
    const std::string node = groupNode(other);
    const int opened = open(node.c_str(), O_RDWR | O_CLOEXEC);
    const bool nodeRefused = opened < 0 && errno == EACCES;
    if (opened >= 0)
        close(opened);
    int held = 0;
    const int reaching = descriptorsReaching(other, held);
    std::printf("UDEVTEST SEEN %s holder: group node %s; %d of %d descriptors reach %s; card %s\n",
        step.c_str(), nodeRefused ? "refused" : "opened", reaching, held, other.c_str(),
        wordsKept(card, index) ? "kept words" : "lost words");
    return EXIT_SUCCESS;
}

// The broker's answer to one request, and whether it carried a descriptor.
std::string askBroker(const std::string &request, bool &descriptor)
{
    descriptor = false;
    const int connection = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "/run/tarnwell-broker.socket");
    if (connection < 0
        || connect(connection, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || send(connection, request.data(), request.size(), 0) < 0)
        return std::string("cannot ask: ") + std::strerror(errno);
    char text[1024] = {};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    iovec part = {text, sizeof text - 1};
    msghdr message = {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(connection, &message, MSG_CMSG_CLOEXEC);
    if (got <= 0)
        return "no answer";
    if (const cmsghdr *header = CMSG_FIRSTHDR(&message);
        header && header->cmsg_type == SCM_RIGHTS) {
        descriptor = true;
        int passed;
        std::memcpy(&passed, CMSG_DATA(header), sizeof passed);
        close(passed);
    }
    close(connection);
    std::string answer(text, static_cast<std::size_t>(got));
    if (!answer.empty() && answer.back() == '\n')
        answer.pop_back();
    return answer;
}

int32_t hexArgument(const char *text)
{
    return static_cast<int32_t>(std::strtol(text, nullptr, 16));
}

} // namespace

int main(int argc, char *argv[])
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "words" && argc == 6) {
        const std::string step = argv[2];
        const int32_t vendor = hexArgument(argv[3]);
        const int32_t device = hexArgument(argv[4]);
        const std::vector<gid_t> member = membersGroups(argv[5]);
        const UserRun memberRun
            = runAsUser(nobody, nobody, member, [=] { return workRam(vendor, device, true); });
        showSaid(step, "member", memberRun);
        const UserRun outsiderRun
            = runAsUser(nobody, nobody, {}, [=] { return workRam(vendor, device, false); });
        showSaid(step, "outsider", outsiderRun);
        std::printf(
            "UDEVTEST SEEN %s words member: %d of %d written and read back; outsider: %d opened\n",
            step.c_str(), memberRun.exited ? memberRun.exitCode : -1,
            PLX9052_CountCards(vendor, device), outsiderRun.exited ? outsiderRun.exitCode : -1);
        return EXIT_SUCCESS;
    }
    if (command == "root" && argc == 5) {
        const int32_t vendor = hexArgument(argv[3]);
        const int32_t device = hexArgument(argv[4]);
        const int worked = workRam(vendor, device, true);
        std::printf("UDEVTEST SEEN %s root: %d of %d written and read back\n", argv[2], worked,
            PLX9052_CountCards(vendor, device));
        return EXIT_SUCCESS;
    }
    if (command == "refused" && argc == 7) {
        const std::string step = argv[2];
        const int32_t vendor = hexArgument(argv[3]);
        const int32_t device = hexArgument(argv[4]);
        const std::vector<gid_t> member = membersGroups(argv[5]);
        const int32_t index = static_cast<int32_t>(std::strtol(argv[6], nullptr, 10));
        const UserRun run = runAsUser(nobody, nobody, member, [=] {
            PLX9052_CountCards(vendor, device);
            return Card(vendor, device, index).isOpen() ? 1 : 0;
        });
        const std::string said = run.stderrText.substr(0, run.stderrText.find('\n'));
        std::printf("UDEVTEST SEEN %s refused: %s\n", step.c_str(),
            run.exited && run.exitCode == 0 ? said.c_str() : "(opened)");
        return EXIT_SUCCESS;
    }
    if (command == "hold" && (argc == 8 || argc == 9)) {
        const std::string step = argv[2];
        const int32_t vendor = hexArgument(argv[3]);
        const int32_t device = hexArgument(argv[4]);
        const std::vector<gid_t> member = membersGroups(argv[5]);
        const int32_t index = static_cast<int32_t>(std::strtol(argv[6], nullptr, 10));
        const std::string fifo = argv[7];
        const std::string other = argc == 9 ? argv[8] : "";
        const UserRun run = runAsUser(nobody, nobody, member,
            [&] { return holdCard(step, vendor, device, index, fifo, other); });
        showSaid(step, "holder", run);
        return EXIT_SUCCESS;
    }
    if (command == "ask" && argc == 6) {
        const std::string step = argv[2];
        const std::vector<gid_t> member = membersGroups(argv[3]);
        const std::string request = std::string("open ") + argv[4] + " " + argv[5] + "\n";
        const UserRun run = runAsUser(nobody, nobody, member, [&] {
            bool descriptor = false;
            const std::string answer = askBroker(request, descriptor);
            std::printf("UDEVTEST SEEN %s answer: %s; %s\n", step.c_str(), answer.c_str(),
                descriptor ? "a descriptor" : "no descriptor");
            return EXIT_SUCCESS;
        });
        showSaid(step, "member", run);
        return EXIT_SUCCESS;
    }
    std::printf("UDEVTEST FAIL: usage: udevguest words STEP VENDOR DEVICE GROUPNAME | "
                "udevguest root STEP VENDOR DEVICE | "
                "udevguest refused STEP VENDOR DEVICE GROUPNAME INDEX | "
                "udevguest hold STEP VENDOR DEVICE GROUPNAME INDEX FIFO [OTHER] | "
                "udevguest ask STEP GROUPNAME ADDRESS METHOD\n");
    return EXIT_FAILURE;
}
