// Runs inside the emulated machine: drives the installed-like tarnwellctl against the stand-in
// cards and checks what it says against what the card library itself reads. Each tarnwellctl
// run's lines go to the console as "CTLTEST OUT <command>: <line>", its --json lines as
// "CTLTEST JSON <line>" for the host to parse, its writes to the ivshmem file as
// "KERNELTEST SHM-WRITE" lines for the host's comparison; one line per check and a verdict.
//
// Usage: ctlguest TARNWELLCTL
//   the rtl8139 at the lower address bound to vfio-pci, the other to no driver; ivshmem-plain
//   (the host's file of byte i = i & 0x7f behind BAR 2) and the TPCI200 carrier bound to none.

#include "guestcheck.h"
#include "guestdevices.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// The test's window of the shared file, and the words written after it.
constexpr int32_t shmTestLast = 0x1FFE;
constexpr int32_t shmWriteAt = 0x3000;

struct Run
{
    int status = -1;
    std::vector<std::string> lines;
    std::string errors;
};

std::string g_program;

// tarnwellctl with these arguments, its stdout as lines, its stderr whole.
Run ctl(const std::string &arguments)
{
    const std::string command = g_program + " " + arguments + " 2>/tmp/ctl-stderr </dev/null";
    Run run;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        run.lines.push_back(text);
    }
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream errors("/tmp/ctl-stderr");
    std::stringstream text;
    text << errors.rdbuf();
    run.errors = text.str();
    const bool json = arguments.find("--json") != std::string::npos;
    for (const std::string &out : run.lines) {
        if (json)
            std::printf("CTLTEST JSON %s\n", out.c_str());
        else
            std::printf("CTLTEST OUT %s: %s\n", arguments.c_str(), out.c_str());
    }
    std::istringstream errorLines(run.errors);
    for (std::string error; std::getline(errorLines, error);)
        std::printf("CTLTEST ERR %s: %s\n", arguments.c_str(), error.c_str());
    std::fflush(stdout);
    return run;
}

// The number after "name": in a JSON line that tarnwellctl wrote; -1 when there is none. The
// host parses every line again with a JSON parser.
long field(const std::string &line, const std::string &name)
{
    const std::string key = "\"" + name + "\":";
    const std::size_t at = line.find(key);
    if (at == std::string::npos)
        return -1;
    return std::strtol(line.c_str() + at + key.size(), nullptr, 10);
}

uint16_t shmPattern(int32_t offset)
{
    return static_cast<uint16_t>((offset & 0x7F) | ((offset + 1) & 0x7F) << 8);
}

// tarnwellctl's dump of the words first to last, against the library's own reads of them.
void checkDump(Report &report, const std::string &name, int32_t vendor, int32_t device,
    int32_t card, int32_t region, int32_t first, int32_t last)
{
    char arguments[128];
    std::snprintf(arguments, sizeof arguments, "--device %x:%x --region %d dump %x %x %x",
        static_cast<unsigned>(vendor), static_cast<unsigned>(device), region,
        static_cast<unsigned>(card), static_cast<unsigned>(first), static_cast<unsigned>(last));
    const Run plain = ctl(arguments);
    report.check(plain.status == 0, name + ": dump exits with 0");
    const Run json = ctl(std::string("--json ") + arguments);
    report.check(json.status == 0, name + ": dump --json exits with 0");
    const std::size_t words = static_cast<std::size_t>((last - first) / 2 + 1);
    report.check(json.lines.size() == words, name + ": dump --json gives a line per word");

    std::vector<uint16_t> read;
    {
        const Card opened(vendor, device, card);
        report.check(opened.isOpen(), name + " opens in the guest program");
        for (int32_t offset = first; offset <= last; offset += 2)
            read.push_back(opened.read(region, offset));
    }
    bool same = json.lines.size() == words;
    for (std::size_t i = 0; same && i < words; ++i)
        same = field(json.lines[i], "offset") == first + 2 * static_cast<long>(i)
            && field(json.lines[i], "value") == read[i];
    report.check(same, name + ": every word of the dump is what the library reads");
}

} // namespace

int main(int argc, char **argv)
{
    Report report("CTLTEST");
    if (argc != 2) {
        report.check(false, "usage: ctlguest TARNWELLCTL");
        return report.verdict();
    }
    g_program = argv[1];

    const Run rtlList = ctl("--device 10ec:8139 list");
    report.check(rtlList.status == 0 && rtlList.lines.size() == 3,
        "list of the rtl8139s: two cards and the library");
    const Run rtlJson = ctl("--device 10ec:8139 --json list");
    report.check(rtlJson.status == 0 && rtlJson.lines.size() == 2, "list --json: a line per card");
    ctl("--device 1af4:1110 --region 2 list");
    ctl("--device 1498:30c8 list");

    // Card 0, the lower address, through VFIO; card 1 through its resource files.
    checkDump(
        report, "rtl8139 card 0 (VFIO) region 1", rtlVendor, rtlDevice, 0, rtlMemRegion, 0, 4);
    checkDump(report, "rtl8139 card 1 (resource files) region 1", rtlVendor, rtlDevice, 1,
        rtlMemRegion, 0, 4);
    checkDump(report, "ivshmem region 2", shmVendor, shmDevice, 0, shmRegion, 0, 0xFE);
    checkDump(report, "carrier region 3 (the module's ID PROM)", carrierVendor, carrierDevice, 0,
        carrierRegion, 0x80, 0x86);

    char testWindow[96];
    std::snprintf(testWindow, sizeof testWindow, "--device 1af4:1110 --region 2 test --yes 0 0 %x",
        static_cast<unsigned>(shmTestLast));
    const Run test = ctl(testWindow);
    report.check(test.status == 0 && !test.lines.empty()
            && test.lines.back().rfind("PASS: no fault in 4096 words; contents put back", 0) == 0,
        "memory test over the ivshmem RAM passes and puts the contents back");
    const Run jsonTest = ctl("--json --device 1af4:1110 --region 2 test --yes 0 2000 20FE");
    report.check(jsonTest.status == 0 && jsonTest.lines.size() == 1
            && jsonTest.lines[0].find("\"result\":\"pass\"") != std::string::npos,
        "memory test --json: one summary line, a pass");
    {
        const Card shm(shmVendor, shmDevice, 0);
        bool back = shm.isOpen();
        for (int32_t offset = 0; back && offset <= 0x20FE; offset += 2)
            back = shm.read(shmRegion, offset) == shmPattern(offset);
        report.check(back, "every tested word reads the host's pattern again");
    }

    char write[96];
    std::snprintf(write, sizeof write,
        "--json --device 1af4:1110 --region 2 write --verify 0 %x BEEF 1234",
        static_cast<unsigned>(shmWriteAt));
    const Run written = ctl(write);
    report.check(written.status == 0 && written.lines.size() == 2, "write --verify of two words");
    std::printf("KERNELTEST SHM-WRITE %#x %#06x\n", static_cast<unsigned>(shmWriteAt), 0xBEEF);
    std::printf("KERNELTEST SHM-WRITE %#x %#06x\n", static_cast<unsigned>(shmWriteAt + 2), 0x1234);

    const Run outside = ctl("--device 1af4:1110 --region 2 read 0 100000");
    report.check(outside.status == 2
            && outside.errors.find("offset 100000 is out of range: 0 to FFFFE (region 2 holds "
                                   "1048576 bytes)")
                != std::string::npos,
        "an offset past the ivshmem BAR is refused, naming the BAR's size");
    return report.verdict();
}
