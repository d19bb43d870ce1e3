#include "tarnwellctl.h"

#include <csignal>
#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    // A closed pipe is an error on the next write, not the end of the process,
    // so that a write goes on to its last word and says what it did.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        return runTarnwellctl(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tarnwellctl: %s\n", error.what());
        return 2;
    }
}
