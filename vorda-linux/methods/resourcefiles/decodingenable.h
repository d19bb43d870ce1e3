#pragma once

#include "commandrestore.h"
#include "filedescriptor.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// A card whose memory and I/O decoding is off answers every read with 0 or
// 0xFFFF. Writing 1 to the device's sysfs `enable` file has the kernel turn
// decoding on; this owner does that when the decoding the card needs is off
// and `enable` holds 0, and writes 0 back when it lets go, through the
// descriptor it wrote 1 through: never by path, which may name another
// device by then. The kernel leaves the decoding bits on at that 0, so the
// command register's bits are then put back as they were found. A 0 that
// cannot be written back is said on stderr.
//
// `enable` holds the kernel's enable count, not the decoding: a device that
// the firmware set up and no driver claimed holds 0 and decodes all the same.
// The command register (config space offset 4, readable by every user) says
// whether it decodes; only CAP_SYS_ADMIN may write `enable`, so a user whom
// the resource files are open to must not be made to write it needlessly.
class DecodingEnable
{
public:
    DecodingEnable() = default;
    ~DecodingEnable();
    DecodingEnable(DecodingEnable &&other) noexcept = default;
    DecodingEnable &operator=(DecodingEnable &&other) noexcept = delete;
    DecodingEnable(const DecodingEnable &) = delete;
    DecodingEnable &operator=(const DecodingEnable &) = delete;

    // The command register's decoding bits.
    static constexpr uint16_t kIoDecoding = 0x1;
    static constexpr uint16_t kMemoryDecoding = 0x2;

    // The device's `enable` and `config` in deviceFolder. Takes nothing when
    // the command register shows the needed decoding bits on. When it could
    // not be read, `enable` alone decides, and the command register is left
    // as the kernel leaves it. Nothing, with the reason on stderr, when
    // `enable` cannot be read, `config` cannot be opened for the way back or
    // the needed 1 cannot be written.
    static std::optional<DecodingEnable> take(std::string_view device,
        const std::filesystem::path &deviceFolder, std::optional<uint16_t> command,
        uint16_t neededDecoding);

private:
    DecodingEnable(std::string device, std::filesystem::path enableFile, FileDescriptor turnedOn,
        std::optional<CommandRestore> command)
        : m_device(std::move(device))
        , m_enableFile(std::move(enableFile))
        , m_turnedOn(std::move(turnedOn))
        , m_command(std::move(command))
    { }

    // For the line said when the 0 cannot be written back.
    std::string m_device;
    std::filesystem::path m_enableFile;
    FileDescriptor m_turnedOn; // empty when decoding was on already
    // Let go after the 0 is written, so that the kernel's count goes back first and the found
    // bits last.
    std::optional<CommandRestore> m_command;
};
