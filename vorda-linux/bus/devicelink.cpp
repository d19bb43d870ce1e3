#include "devicelink.h"

#include <system_error>

std::string linkedName(const std::filesystem::path &link)
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(link, error);
    return error ? std::string() : target.filename().string();
}

std::string driverOf(const std::filesystem::path &deviceFolder)
{
    return linkedName(deviceFolder / "driver");
}
