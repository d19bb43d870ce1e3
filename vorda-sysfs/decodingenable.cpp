#include "decodingenable.h"

#include "devicefile.h"
#include "report.h"
#include "textfile.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

constexpr off_t kCommandOffset = 4;

// Nothing, with error set, when the command register cannot be read.
std::optional<uint16_t> readCommand(const std::filesystem::path &configFile, int &error)
{
    const FileDescriptor file = openDeviceFile(configFile, O_RDONLY, error);
    if (!file)
        return std::nullopt;
    unsigned char bytes[2];
    const ssize_t count = pread(file.get(), bytes, sizeof bytes, kCommandOffset);
    if (count != sizeof bytes) {
        error = count < 0 ? errno : EIO;
        return std::nullopt;
    }
    // Configuration space is little-endian.
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

} // namespace

DecodingEnable::~DecodingEnable()
{
    if (!m_turnedOn.empty())
        writeTextFile(m_turnedOn, "0\n");
}

DecodingEnable::DecodingEnable(DecodingEnable &&other) noexcept
    : m_turnedOn(std::exchange(other.m_turnedOn, {}))
{ }

DecodingEnable &DecodingEnable::operator=(DecodingEnable &&other) noexcept
{
    DecodingEnable old(std::move(*this));
    m_turnedOn = std::exchange(other.m_turnedOn, {});
    return *this;
}

std::optional<DecodingEnable> DecodingEnable::take(std::string_view device,
    const std::filesystem::path &enableFile, const std::filesystem::path &configFile,
    uint16_t neededDecoding)
{
    int commandError = 0;
    const std::optional<uint16_t> command = readCommand(configFile, commandError);
    if (command && (*command & neededDecoding) == neededDecoding)
        return DecodingEnable();
    // A tree without `config` is told by `enable` alone, as before; one
    // that has it, unreadable, says so.
    if (!command && commandError != ENOENT)
        reportSystemError(device, "cannot read", configFile, commandError);
    std::string state;
    if (const int error = readTextFile(enableFile, state); error != 0) {
        reportSystemError(device, "cannot read", enableFile, error);
        return std::nullopt;
    }
    // The kernel's enable count: above 0, a driver or an earlier open
    // turned decoding on.
    if (state != "0\n" && state != "0")
        return DecodingEnable();
    if (const int error = writeTextFile(enableFile, "1\n"); error != 0) {
        reportSystemError(device, "cannot write 1 to", enableFile, error);
        return std::nullopt;
    }
    return DecodingEnable(enableFile);
}
