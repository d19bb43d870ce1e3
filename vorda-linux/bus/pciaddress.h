#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

// A PCI function's address as the kernel names its sysfs entry,
// "dddd:bb:dd.f"; ordered by domain, bus, device and function.
struct PciAddress
{
    uint32_t domain = 0;
    uint32_t bus = 0;
    uint32_t device = 0;
    uint32_t function = 0;

    friend auto operator<=>(const PciAddress &, const PciAddress &) = default;

    // Nothing for names that are not PCI addresses.
    static std::optional<PciAddress> parse(std::string_view name);
};
