#include "ramfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace cardserver {

namespace {

[[noreturn]] void fail(const std::string &path, const std::string &what)
{
    throw std::runtime_error(path + ": " + what + ": " + std::strerror(errno));
}

} // namespace

std::vector<uint8_t> loadRam(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        fail(path, "cannot open the RAM file");
    std::vector<uint8_t> ram(
        (std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        fail(path, "cannot read the RAM file");
    return ram;
}

void saveRam(const std::string &path, const std::vector<uint8_t> &ram)
{
    const std::string staging = path + ".saving";
    {
        std::ofstream file(staging, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char *>(ram.data()), std::streamsize(ram.size()));
        file.close();
        if (!file)
            fail(staging, "cannot write the RAM file");
    }
    if (std::rename(staging.c_str(), path.c_str()) != 0)
        fail(path, "cannot put the RAM file in place");
}

} // namespace cardserver
