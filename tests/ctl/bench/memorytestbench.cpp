// The memory test's pace over a 64 KiB window against memtester's: memtester
// on a mapping of a RAM-backed device (/dev/zero shared), tarnwellctl
// through the real card library on a RAM-backed fixture BAR (the tree below
// /run or the temporary folder), and the test's own passes on plain memory,
// without a library. "words/s" counts the window's 16-bit words, each test
// run whole, once.
#include "fixturetree.h"
#include "memorytest.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

constexpr uint64_t kWindowBytes = 64 * 1024;
constexpr uint64_t kWords = kWindowBytes / 2;

// The program run to its end, its output thrown away; its exit status.
int runQuietly(const std::vector<std::string> &arguments, char **environment)
{
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void countWords(benchmark::State &state)
{
    state.counters["words/s"]
        = benchmark::Counter(static_cast<double>(kWords) * static_cast<double>(state.iterations()),
            benchmark::Counter::kIsRate);
}

void memtesterOnMappedRam(benchmark::State &state)
{
    for (auto _ : state)
        if (runQuietly({"memtester", "-p", "0", "-d", "/dev/zero", "64K", "1"}, environ) != 0) {
            state.SkipWithError("memtester did not run: apt-get install memtester");
            return;
        }
    countWords(state);
}
BENCHMARK(memtesterOnMappedRam)->Unit(benchmark::kMillisecond)->UseRealTime();

void tarnwellctlOnFixtureBar(benchmark::State &state)
{
    FixtureTree tree;
    const QString address = QStringLiteral("0000:04:00.0");
    tree.addDevice(address, 0x10b5, 0x9050,
        {{0, FixtureBarKind::Memory, 0xfe000000, 0x80}, {1, FixtureBarKind::Io, 0xc800, 0x80},
            {3, FixtureBarKind::Memory, 0xfd000000, kWindowBytes}});
    QTemporaryDir stateFolder;
    if (!tree.isValid() || !stateFolder.isValid()) {
        state.SkipWithError("no fixture tree");
        return;
    }
    std::vector<std::string> variables {"LD_LIBRARY_PATH=" REAL_LIBRARY_DIR,
        "VORDA_SYSFS_ROOT=" + tree.deviceFolder().toStdString(),
        "XDG_STATE_HOME=" + stateFolder.path().toStdString(), "PATH=/usr/bin:/bin"};
    std::vector<char *> environment;
    for (std::string &variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    for (auto _ : state)
        if (runQuietly({TARNWELLCTL, "test", "--yes", "0"}, environment.data()) != 0) {
            state.SkipWithError("tarnwellctl test failed");
            return;
        }
    countWords(state);
}
BENCHMARK(tarnwellctlOnFixtureBar)->Unit(benchmark::kMillisecond)->UseRealTime();

class PlainMemory final : public WordAccess
{
public:
    std::optional<uint16_t> read(uint64_t offset) override { return m_words[offset / 2]; }
    bool write(uint64_t offset, uint16_t value) override
    {
        m_words[offset / 2] = value;
        return true;
    }
    std::optional<bool> writeByte(uint64_t offset, uint8_t value) override
    {
        auto *bytes = reinterpret_cast<volatile uint8_t *>(m_words.data());
        bytes[offset] = value;
        return true;
    }
    std::string reason() const override { return {}; }

private:
    std::vector<uint16_t> m_words = std::vector<uint16_t>(kWords);
};

void passesOnPlainMemory(benchmark::State &state)
{
    PlainMemory memory;
    for (auto _ : state) {
        TestOutcome outcome = runMemoryTest(
            memory, {0, kWindowBytes - 2}, {}, [] { return false; }, {},
            [](const auto &) { return true; });
        benchmark::DoNotOptimize(outcome.faultCount);
    }
    countWords(state);
}
BENCHMARK(passesOnPlainMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
