#include "commandrestore.h"

#include "devicefile.h"
#include "report.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr off_t kCommandOffset = 4;

} // namespace

std::optional<CommandRestore> CommandRestore::take(std::string_view device,
    const std::filesystem::path &configFile, uint16_t foundCommand, std::string &error)
{
    int openError = 0;
    FileDescriptor config = openDeviceFile(configFile, O_RDWR | O_CLOEXEC, openError);
    if (!config) {
        error = "cannot open " + configFile.native() + ": " + errorText(openError);
        return std::nullopt;
    }
    return CommandRestore(
        std::string(device), configFile, std::move(config), foundCommand & kDecodingBits);
}

CommandRestore::~CommandRestore()
{
    if (!m_config)
        return;
    unsigned char bytes[2];
    // A device gone from the bus answers ENODEV: nothing to give back.
    if (pread(m_config.get(), bytes, sizeof bytes, kCommandOffset) != sizeof bytes)
        return;
    const auto command = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    const auto restored = static_cast<uint16_t>((command & ~kDecodingBits) | m_foundBits);
    if (restored == command)
        return;
    bytes[0] = static_cast<unsigned char>(restored & 0xFF);
    bytes[1] = static_cast<unsigned char>(restored >> 8);
    const ssize_t written = pwrite(m_config.get(), bytes, sizeof bytes, kCommandOffset);
    if (written != sizeof bytes)
        report(m_device,
            "cannot write the command register back to " + m_configFile.native() + ": "
                + errorText(written < 0 ? errno : EIO) + "; the card's decoding stays on");
}
