#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class NumberBase { Hex, Decimal };

// A number from the command line: hexadecimal as the window takes it ("1A"),
// "0x1A" too, or decimal digits only, for the settings counted in units
// (milliseconds). Digits beyond 64 bits are a number, too large.
struct ParsedNumber
{
    enum class Kind { Number, NotANumber, TooLarge };
    Kind kind = Kind::NotANumber;
    uint64_t value = 0;
};
ParsedNumber parseNumber(std::string_view text, NumberBase base);

// Upper-case hexadecimal without prefix, at least digits wide.
std::string hexText(uint64_t value, int digits = 1);

// An argument read and checked against its allowed range, or the message
// that names it and the range: `offset "1FF" is out of range: 0 to FE`.
// The text is quoted with its control characters escaped.
struct CheckedNumber
{
    std::optional<uint64_t> value;
    std::string error;
};

CheckedNumber checkNumber(std::string_view name, std::string_view text, uint64_t lowest,
    uint64_t highest, NumberBase base = NumberBase::Hex);
