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

// From the file's start, every time: sysfs takes each write whole, and a
// regular file in a built tree then holds the latest.
int writeText(const FileDescriptor &file, std::string_view text)
{
    const ssize_t count = pwrite(file.get(), text.data(), text.size(), 0);
    if (count < 0)
        return errno;
    return static_cast<std::size_t>(count) == text.size() ? 0 : EIO;
}

} // namespace

DecodingEnable::~DecodingEnable()
{
    if (!m_turnedOn)
        return;
    // A device that has left the bus answers ENODEV: nothing reaches the
    // device that may have taken its place, and nothing is left on.
    if (const int error = writeText(m_turnedOn, "0\n"); error != 0 && error != ENODEV)
        report(m_device,
            "cannot write 0 to " + m_enableFile.native() + ": " + errorText(error)
                + "; the card's decoding stays on");
}

std::optional<DecodingEnable> DecodingEnable::take(std::string_view device,
    const std::filesystem::path &deviceFolder, std::optional<uint16_t> command,
    uint16_t neededDecoding)
{
    if (command && (*command & neededDecoding) == neededDecoding)
        return DecodingEnable();
    const std::filesystem::path enableFile = deviceFolder / "enable";
    std::string state;
    if (const int error = readTextFile(enableFile, state); error != 0) {
        reportSystemError(device, "cannot read", enableFile, error);
        return std::nullopt;
    }
    // The kernel's enable count: above 0, a driver or an earlier open
    // turned decoding on.
    if (state != "0\n" && state != "0")
        return DecodingEnable();
    int error = 0;
    FileDescriptor file = openDeviceFile(enableFile, O_WRONLY, error);
    if (!file) {
        reportSystemError(device, "cannot write 1 to", enableFile, error);
        return std::nullopt;
    }
    // The way back opened before the 1: nothing is turned on that could not be turned off.
    std::optional<CommandRestore> restore;
    if (command) {
        std::string why;
        std::optional<CommandRestore> taken
            = CommandRestore::take(device, deviceFolder / "config", *command, why);
        if (!taken) {
            report(device, why);
            return std::nullopt;
        }
        restore.emplace(std::move(*taken));
    }
    if (const int written = writeText(file, "1\n"); written != 0) {
        reportSystemError(device, "cannot write 1 to", enableFile, written);
        return std::nullopt;
    }
    return DecodingEnable(std::string(device), enableFile, std::move(file), std::move(restore));
}
