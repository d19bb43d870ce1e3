#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

// A card whose memory and I/O decoding is off answers every read with 0 or
// 0xFFFF. Writing 1 to the device's sysfs `enable` file has the kernel turn
// decoding on; this owner does that when the decoding the card needs is off
// and `enable` holds 0, and writes 0 back when it lets go.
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
    DecodingEnable(DecodingEnable &&other) noexcept;
    DecodingEnable &operator=(DecodingEnable &&other) noexcept;
    DecodingEnable(const DecodingEnable &) = delete;
    DecodingEnable &operator=(const DecodingEnable &) = delete;

    // The command register's decoding bits.
    static constexpr uint16_t kIoDecoding = 0x1;
    static constexpr uint16_t kMemoryDecoding = 0x2;

    // Takes nothing when configFile shows the needed decoding bits on. When
    // it cannot be read, `enable` alone decides. Nothing, with the reason on
    // stderr, when `enable` cannot be read or the needed 1 cannot be written.
    static std::optional<DecodingEnable> take(std::string_view device,
        const std::filesystem::path &enableFile, const std::filesystem::path &configFile,
        uint16_t neededDecoding);

private:
    explicit DecodingEnable(std::filesystem::path turnedOn)
        : m_turnedOn(std::move(turnedOn))
    { }

    std::filesystem::path m_turnedOn; // empty when decoding was on already
};
