#include "numbers.h"

#include <charconv>

namespace {

std::optional<uint64_t> parseDigits(std::string_view digits, int base)
{
    uint64_t value = 0;
    const char *end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value, base);
    if (digits.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<uint64_t> parseHex(std::string_view text)
{
    if (text.starts_with("0x") || text.starts_with("0X"))
        text.remove_prefix(2);
    return parseDigits(text, 16);
}

std::optional<uint64_t> parseDecimal(std::string_view text)
{
    return parseDigits(text, 10);
}

std::string hexText(uint64_t value, int digits)
{
    char text[17];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, 16);
    std::string result(text, end);
    for (char &digit : result)
        if (digit >= 'a' && digit <= 'f')
            digit = static_cast<char>(digit - 'a' + 'A');
    if (result.size() < static_cast<std::size_t>(digits))
        result.insert(0, static_cast<std::size_t>(digits) - result.size(), '0');
    return result;
}

CheckedNumber checkNumber(std::string_view name, std::string_view text, uint64_t lowest,
    uint64_t highest, NumberBase base)
{
    const bool hex = base == NumberBase::Hex;
    const std::string range = hex ? hexText(lowest) + " to " + hexText(highest)
                                  : std::to_string(lowest) + " to " + std::to_string(highest);
    const std::string quoted = std::string(name) + " \"" + std::string(text) + "\"";
    const std::optional<uint64_t> value = hex ? parseHex(text) : parseDecimal(text);
    if (!value)
        return {std::nullopt,
            quoted + (hex ? " is not a hexadecimal number" : " is not a decimal number") + " ("
                + range + ")"};
    if (*value < lowest || *value > highest)
        return {std::nullopt, quoted + " is out of range: " + range};
    return {value, {}};
}
