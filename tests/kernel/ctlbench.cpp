// Runs inside the emulated machine: the cost of reading words of model card 1's region 3 (its
// RAM, at 00:04.0) as a script does it: one `tarnwellctl dump` of 128 words against 128
// `busybox devmem` processes, one per word, and the cost of each word against a bare loop over
// the region mapped into this process; side by side in one Google Benchmark run. Not a test: it
// judges nothing; the driver script prints the ratio.
//
// Usage: ctlbench TARNWELLCTL BAR3ADDRESS [benchmark options]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string g_program;
unsigned long g_bar3 = 0;
constexpr int kWords = 128;
// The card by its address, as a bench engineer names it.
constexpr const char *kCard = "00:04.0";
constexpr const char *kResource = "/sys/bus/pci/devices/0000:00:04.0/resource3";

// Runs the command with its output thrown away and input on its standard input; false when it
// did not end with 0.
bool runQuietly(const std::vector<std::string> &command, const char *input = "/dev/null")
{
    std::vector<char *> arguments;
    for (const std::string &argument : command)
        arguments.push_back(const_cast<char *>(argument.c_str()));
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int error
        = posix_spawn(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return error == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)
        && WEXITSTATUS(status) == 0;
}

void runEach(benchmark::State &state, const std::vector<std::string> &command, const char *what)
{
    for (auto _ : state)
        if (!runQuietly(command)) {
            state.SkipWithError(what);
            return;
        }
}

void tarnwellctlDump(benchmark::State &state)
{
    runEach(state, {g_program, "-s", kCard, "dump", "0", "FE"}, "tarnwellctl dump failed");
    state.SetItemsProcessed(state.iterations() * kWords);
}

// 64 KiB, 32768 words: what a word costs once the process has started.
void tarnwellctlDump64KiB(benchmark::State &state)
{
    runEach(state, {g_program, "-s", kCard, "dump", "0", "FFFE"}, "tarnwellctl dump failed");
    state.SetItemsProcessed(state.iterations() * 32768);
}

// The same 128 words as 128 commands of one script in one process.
void tarnwellctlScript(benchmark::State &state)
{
    const std::string script = "/tmp/ctlbench-script";
    {
        std::ofstream file(script);
        for (int word = 0; word < kWords; ++word)
            file << "read 1 " << std::hex << 2 * word << "\n";
    }
    for (auto _ : state)
        if (!runQuietly({g_program, "script"}, script.c_str())) {
            state.SkipWithError("tarnwellctl script failed");
            return;
        }
    state.SetItemsProcessed(state.iterations() * kWords);
}

// Where the dump's time goes: the process alone, then the card library loaded and the cards
// counted and described, then one card opened and one word read.
void tarnwellctlVersion(benchmark::State &state)
{
    runEach(state, {g_program, "--version"}, "tarnwellctl --version failed");
}

void tarnwellctlList(benchmark::State &state)
{
    runEach(state, {g_program, "list"}, "tarnwellctl list failed");
}

void tarnwellctlOneWord(benchmark::State &state)
{
    runEach(
        state, {g_program, "-s", kCard, "dump", "0", "0"}, "tarnwellctl dump of one word failed");
}

void devmemOneWord(benchmark::State &state)
{
    char address[32];
    std::snprintf(address, sizeof address, "%#lx", g_bar3);
    runEach(state, {"/bin/busybox", "devmem", address, "16"}, "busybox devmem failed");
}

void devmemPerWord(benchmark::State &state)
{
    std::vector<std::vector<std::string>> commands;
    for (int word = 0; word < kWords; ++word) {
        char address[32];
        std::snprintf(
            address, sizeof address, "%#lx", g_bar3 + 2ul * static_cast<unsigned long>(word));
        commands.push_back({"/bin/busybox", "devmem", address, "16"});
    }
    for (auto _ : state)
        for (const std::vector<std::string> &command : commands)
            if (!runQuietly(command)) {
                state.SkipWithError("busybox devmem failed");
                return;
            }
    state.SetItemsProcessed(state.iterations() * kWords);
}

// The floor: the region mapped here once, each word one 16-bit load.
void bareMappedLoop(benchmark::State &state)
{
    const int file = open(kResource, O_RDONLY | O_CLOEXEC);
    void *mapped = file < 0 ? MAP_FAILED : mmap(nullptr, 65536, PROT_READ, MAP_SHARED, file, 0);
    if (mapped == MAP_FAILED) {
        state.SkipWithError("cannot map the region");
        if (file >= 0)
            close(file);
        return;
    }
    const auto *words = static_cast<const volatile uint16_t *>(mapped);
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        unsigned sum = 0;
        for (int word = 0; word < count; ++word)
            sum += words[word];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
    munmap(mapped, 65536);
    close(file);
}

} // namespace

BENCHMARK(tarnwellctlDump)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(devmemPerWord)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(tarnwellctlVersion)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(tarnwellctlList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(tarnwellctlOneWord)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(devmemOneWord)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);
BENCHMARK(tarnwellctlScript)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(tarnwellctlDump64KiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(bareMappedLoop)->Arg(kWords)->Arg(32768)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fputs("usage: ctlbench TARNWELLCTL BAR3ADDRESS [benchmark options]\n", stderr);
        return 2;
    }
    g_program = argv[1];
    g_bar3 = std::strtoul(argv[2], nullptr, 0);
    argv[2] = argv[0];
    int rest = argc - 2;
    benchmark::Initialize(&rest, argv + 2);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
