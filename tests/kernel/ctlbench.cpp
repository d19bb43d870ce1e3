// Runs inside the emulated machine: the cost of reading the 128 words of the TPCI200 carrier's
// region 3 as a script does it, once as one `tarnwellctl dump` and once as 128 `busybox devmem`
// processes, one per word, side by side in one Google Benchmark run. Not a test: it judges
// nothing; the driver script prints the ratio.
//
// Usage: ctlbench TARNWELLCTL BAR3ADDRESS [benchmark options]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string g_program;
unsigned long g_bar3 = 0;
constexpr int kWords = 128;

// Runs the command with its output thrown away; false when it did not end with 0.
bool runQuietly(const std::vector<std::string> &command)
{
    std::vector<char *> arguments;
    for (const std::string &argument : command)
        arguments.push_back(const_cast<char *>(argument.c_str()));
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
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

void tarnwellctlDump(benchmark::State &state)
{
    const std::vector<std::string> command {
        g_program, "--device", "1498:30c8", "dump", "0", "0", "FE"};
    for (auto _ : state)
        if (!runQuietly(command))
            state.SkipWithError("tarnwellctl dump failed");
}

// Where the dump's time goes: the process alone, then the card library loaded and the cards
// counted and described, then one card opened and one word read.
void tarnwellctlVersion(benchmark::State &state)
{
    for (auto _ : state)
        if (!runQuietly({g_program, "--version"}))
            state.SkipWithError("tarnwellctl --version failed");
}

void tarnwellctlList(benchmark::State &state)
{
    const std::vector<std::string> command {g_program, "--device", "1498:30c8", "list"};
    for (auto _ : state)
        if (!runQuietly(command))
            state.SkipWithError("tarnwellctl list failed");
}

void tarnwellctlOneWord(benchmark::State &state)
{
    const std::vector<std::string> command {
        g_program, "--device", "1498:30c8", "dump", "0", "0", "0"};
    for (auto _ : state)
        if (!runQuietly(command))
            state.SkipWithError("tarnwellctl dump of one word failed");
}

void devmemOneWord(benchmark::State &state)
{
    char address[32];
    std::snprintf(address, sizeof address, "%#lx", g_bar3);
    for (auto _ : state)
        if (!runQuietly({"/bin/busybox", "devmem", address, "16"}))
            state.SkipWithError("busybox devmem failed");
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
}

} // namespace

BENCHMARK(tarnwellctlDump)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(devmemPerWord)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(tarnwellctlVersion)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(tarnwellctlList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(tarnwellctlOneWord)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(devmemOneWord)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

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
