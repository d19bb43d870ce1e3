#include "tarnwellctl.h"

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    try {
        return runTarnwellctl(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tarnwellctl: %s\n", error.what());
        return 2;
    }
}
