#include "decodingenable.h"

#include "filedescriptor.h"
#include "report.h"
#include "textfile.h"

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

constexpr off_t kCommandOffset = 4;

std::optional<uint16_t> readCommand(const std::filesystem::path &configFile)
{
    const FileDescriptor file = FileDescriptor::open(configFile, O_RDONLY);
    unsigned char bytes[2];
    if (!file || pread(file.get(), bytes, sizeof bytes, kCommandOffset) != sizeof bytes)
        return std::nullopt;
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
    if (const std::optional<uint16_t> command = readCommand(configFile);
        command && (*command & neededDecoding) == neededDecoding)
        return DecodingEnable();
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
