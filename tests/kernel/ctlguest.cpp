// Runs inside the emulated machine: drives the installed-like tarnwellctl against two model
// PLX 9052 cards and checks what it says against what the card library itself reads. Each
// tarnwellctl run's lines go to the console as "CTLTEST OUT <command>: <line>", its --json lines
// as "CTLTEST JSON <line>" for the host to parse, its writes to card 1's RAM as
// "KERNELTEST SHM-WRITE" lines for the host's comparison with the RAM file the card's server
// writes back; one line per check and a verdict.
//
// Usage: ctlguest TARNWELLCTL
//   card 0 (00:03.0) bound to vfio-pci, card 1 (00:04.0) to no driver, its region 3 1 MiB of RAM
//   that the host filled with byte i = i & 0x7f.

#include "guestcheck.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t plxVendor = 0x10B5;
constexpr int32_t plxDevice = 0x9050;
constexpr int32_t registers = 0; // the local registers in memory space; 1 in I/O space
constexpr int32_t lastRegister = 0x52; // CNTRL's high half
constexpr int32_t ramRegion = 3;

// The test's window of card 1's RAM, and the words written after it.
constexpr int32_t shmTestLast = 0x1FFE;
constexpr int32_t shmWriteAt = 0x3000;
// The window of the test that is killed half-way.
constexpr int32_t shmKilledFirst = 0x4000;
constexpr int32_t shmKilledLast = 0x5FFE;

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

// Card 1's RAM seen through its own resource file, not the library, so that
// it can be watched while a test holds the card.
class MappedShm
{
public:
    MappedShm()
    {
        for (const auto &entry : std::filesystem::directory_iterator("/sys/bus/pci/devices")) {
            std::ifstream vendor(entry.path() / "vendor");
            std::ifstream device(entry.path() / "device");
            std::string v, d;
            vendor >> v;
            device >> d;
            if (v != "0x10b5" || d != "0x9050" || entry.path().filename() != "0000:00:04.0")
                continue;
            m_file = ::open((entry.path() / "resource3").c_str(), O_RDONLY);
            break;
        }
        if (m_file >= 0)
            m_bytes = mmap(nullptr, kBytes, PROT_READ, MAP_SHARED, m_file, 0);
    }
    ~MappedShm()
    {
        if (m_bytes != MAP_FAILED)
            munmap(m_bytes, kBytes);
        if (m_file >= 0)
            ::close(m_file);
    }
    MappedShm(const MappedShm &) = delete;
    MappedShm &operator=(const MappedShm &) = delete;

    bool mapped() const { return m_bytes != MAP_FAILED; }
    uint16_t word(int32_t offset) const
    {
        return static_cast<const volatile uint16_t *>(m_bytes)[offset / 2];
    }
    // Whether every word of the killed test's window holds the host's pattern.
    bool intact() const
    {
        for (int32_t offset = shmKilledFirst; offset <= shmKilledLast; offset += 2)
            if (word(offset) != shmPattern(offset))
                return false;
        return true;
    }

private:
    static constexpr std::size_t kBytes = shmKilledLast + 2;
    int m_file = -1;
    void *m_bytes = MAP_FAILED;
};

// A test killed by SIGKILL once its first write has reached the RAM leaves
// its journal, and restore puts every word back.
void checkKilledTest(Report &report)
{
    const std::string journal = "/tmp/ctl-journal";
    const MappedShm shm;
    report.check(shm.mapped() && shm.intact(), "card 1's RAM is mapped and holds the pattern");
    const pid_t test = fork();
    if (test == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        char first[16];
        char last[16];
        std::snprintf(first, sizeof first, "%x", static_cast<unsigned>(shmKilledFirst));
        std::snprintf(last, sizeof last, "%x", static_cast<unsigned>(shmKilledLast));
        execl(g_program.c_str(), g_program.c_str(), "--region", "3", "test", "--yes", "--backup",
            journal.c_str(), "1", first, last, static_cast<char *>(nullptr));
        _exit(127);
    }
    bool running = test > 0 && shm.mapped();
    int status = 0;
    while (running && shm.intact())
        running = waitpid(test, &status, WNOHANG) == 0;
    report.check(running, "the test wrote the RAM before it ended");
    if (test > 0) {
        kill(test, SIGKILL);
        waitpid(test, &status, 0);
    }
    report.check(!shm.intact() && std::filesystem::exists(journal),
        "killed half-way, the test leaves the RAM changed and its journal");
    const Run restore = ctl("restore " + journal);
    report.check(restore.status == 0 && !restore.lines.empty()
            && restore.lines.back().rfind("RESTORED: 4096 words from 4000 to 5FFE", 0) == 0,
        "restore puts the journal back");
    report.check(shm.intact() && !std::filesystem::exists(journal),
        "after restore every word of the RAM is the host's pattern again, the journal gone");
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

    const Run list = ctl("list");
    report.check(list.status == 0 && list.lines.size() == 3,
        "list of the chip's cards by default: two cards and the library");
    const Run listJson = ctl("--json list");
    report.check(
        listJson.status == 0 && listJson.lines.size() == 2, "list --json: a line per card");

    // Card 0, the lower address, through VFIO; card 1 through its resource files.
    checkDump(report, "card 0 (VFIO) region 0, the registers", plxVendor, plxDevice, 0, registers,
        0, lastRegister);
    checkDump(report, "card 1 (resource files) region 0, the registers", plxVendor, plxDevice, 1,
        registers, 0, lastRegister);
    checkDump(report, "card 1 region 1, the registers in I/O space", plxVendor, plxDevice, 1, 1, 0,
        lastRegister);
    checkDump(report, "card 1 region 3, its RAM", plxVendor, plxDevice, 1, ramRegion, 0, 0xFE);

    char testWindow[96];
    std::snprintf(testWindow, sizeof testWindow, "--region 3 test --yes 1 0 %x",
        static_cast<unsigned>(shmTestLast));
    const Run test = ctl(testWindow);
    report.check(test.status == 0 && !test.lines.empty()
            && test.lines.back().rfind("PASS: no fault in 4096 words; contents put back", 0) == 0,
        "memory test over card 1's RAM passes and puts the contents back");
    checkKilledTest(report);
    const Run jsonTest = ctl("--json --region 3 test --yes 1 2000 20FE");
    report.check(jsonTest.status == 0 && jsonTest.lines.size() == 1
            && jsonTest.lines[0].find("\"result\":\"pass\"") != std::string::npos,
        "memory test --json: one summary line, a pass");
    {
        const Card card(plxVendor, plxDevice, 1);
        bool back = card.isOpen();
        for (int32_t offset = 0; back && offset <= 0x20FE; offset += 2)
            back = card.read(ramRegion, offset) == shmPattern(offset);
        report.check(back, "every tested word reads the host's pattern again");
    }

    char write[96];
    std::snprintf(write, sizeof write, "--json --region 3 write --verify 1 %x BEEF 1234",
        static_cast<unsigned>(shmWriteAt));
    const Run written = ctl(write);
    report.check(written.status == 0 && written.lines.size() == 2, "write --verify of two words");
    std::printf("KERNELTEST SHM-WRITE %#x %#06x\n", static_cast<unsigned>(shmWriteAt), 0xBEEF);
    std::printf("KERNELTEST SHM-WRITE %#x %#06x\n", static_cast<unsigned>(shmWriteAt + 2), 0x1234);

    const Run outside = ctl("--region 3 read 1 100000");
    report.check(outside.status == 2
            && outside.errors.find("offset 100000 is out of range: 0 to FFFFE (region 3 holds "
                                   "1048576 bytes)")
                != std::string::npos,
        "an offset past card 1's RAM is refused, naming the region's size");
    return report.verdict();
}
