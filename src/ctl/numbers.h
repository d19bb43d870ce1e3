#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A number from the command line: hexadecimal as the window takes it ("1A"),
// "0x1A" too; nothing for an empty text, any other character or more than
// 64 bits.
std::optional<uint64_t> parseHex(std::string_view text);
// Decimal digits only, for the settings counted in units (milliseconds).
std::optional<uint64_t> parseDecimal(std::string_view text);

// Upper-case hexadecimal without prefix, at least digits wide.
std::string hexText(uint64_t value, int digits = 1);

// An argument read and checked against its allowed range, or the message
// that names it and the range: `offset "1FF" is out of range: 0 to FE`.
struct CheckedNumber
{
    std::optional<uint64_t> value;
    std::string error;
};

enum class NumberBase { Hex, Decimal };

CheckedNumber checkNumber(std::string_view name, std::string_view text, uint64_t lowest,
    uint64_t highest, NumberBase base = NumberBase::Hex);
