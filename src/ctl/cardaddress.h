#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A PCI address as lspci's -s takes it, [[DOMAIN:]BUS:]DEVICE[.FUNCTION],
// hexadecimal; a part left out, empty or "*" matches any value.
struct AddressPattern
{
    std::optional<uint32_t> domain;
    std::optional<uint32_t> bus;
    std::optional<uint32_t> device;
    std::optional<uint32_t> function;

    // Whether a card's full address, "0000:03:00.0", is one the pattern
    // takes; a text that is no full address matches nothing.
    bool matches(std::string_view address) const;
    // Whether it names one function exactly: bus, device and function given.
    bool exact() const { return bus && device && function; }
};

struct ParsedAddress
{
    std::optional<AddressPattern> pattern;
    std::string error; // naming the part and its range
};

ParsedAddress parseAddressPattern(std::string_view text);
