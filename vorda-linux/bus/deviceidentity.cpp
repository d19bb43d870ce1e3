#include "deviceidentity.h"

#include "devicefile.h"
#include "wordfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint64_t kCommandOffset = 4;
constexpr off_t kFirstBarOffset = 0x10;

} // namespace

std::optional<DeviceIdentity> DeviceIdentity::open(
    const std::filesystem::path &configFile, int &error)
{
    struct stat status;
    FileDescriptor file = openDeviceFile(configFile, O_RDONLY, error, &status);
    if (!file)
        return std::nullopt;
    return DeviceIdentity(std::move(file), {status.st_dev, status.st_ino});
}

std::optional<DeviceIdentity> DeviceIdentity::openIn(const FileDescriptor &folder, int &error)
{
    struct stat status;
    FileDescriptor file = openDeviceFileIn(folder, "config", O_RDONLY, error, &status);
    if (!file)
        return std::nullopt;
    return DeviceIdentity(std::move(file), {status.st_dev, status.st_ino});
}

int DeviceIdentity::present() const
{
    // A read of no bytes still passes the kernel's check that the file's
    // device lives, and touches no configuration register.
    char none;
    return pread(m_file.get(), &none, 0, 0) < 0 ? errno : 0;
}

std::optional<uint16_t> DeviceIdentity::command() const
{
    uint16_t command = 0;
    if (readFileWord(m_file.get(), kCommandOffset, command) != 0)
        return std::nullopt;
    return command;
}

std::optional<uint32_t> DeviceIdentity::barRegister(int index) const
{
    unsigned char bytes[4];
    if (index < 0 || index > 5
        || pread(m_file.get(), bytes, sizeof bytes, kFirstBarOffset + 4 * index) != sizeof bytes)
        return std::nullopt;
    return static_cast<uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16)
        | static_cast<uint32_t>(bytes[3]) << 24;
}
