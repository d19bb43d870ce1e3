#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

// A card whose memory and I/O decoding is off answers every read with 0 or
// 0xFFFF. Writing 1 to the device's sysfs `enable` file has the kernel turn
// decoding on; this owner does that when `enable` holds 0 and writes 0 back
// when it lets go, so that the device is left as it was found.
class DecodingEnable
{
public:
    DecodingEnable() = default;
    ~DecodingEnable();
    DecodingEnable(DecodingEnable &&other) noexcept;
    DecodingEnable &operator=(DecodingEnable &&other) noexcept;
    DecodingEnable(const DecodingEnable &) = delete;
    DecodingEnable &operator=(const DecodingEnable &) = delete;

    // Nothing, with the reason on stderr, when `enable` cannot be read or
    // the needed 1 cannot be written.
    static std::optional<DecodingEnable> take(
        std::string_view device, const std::filesystem::path &enableFile);

private:
    explicit DecodingEnable(std::filesystem::path turnedOn)
        : m_turnedOn(std::move(turnedOn))
    { }

    std::filesystem::path m_turnedOn; // empty when decoding was on already
};
