#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

enum class BarKind { Absent, Io, Memory };

struct BarResource
{
    BarKind kind = BarKind::Absent;
    uint64_t start = 0;
    uint64_t length = 0;
};

inline constexpr int kBarCount = 6;
using ResourceTable = std::array<BarResource, kBarCount>;

// Reads a device's sysfs `resource` file: one "start end flags" line per
// resource, the six BARs first. Nothing when fewer than six lines parse.
std::optional<ResourceTable> parseResourceTable(std::string_view text);
