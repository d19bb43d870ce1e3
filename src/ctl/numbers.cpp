#include "numbers.h"

#include "shown.h"

#include <charconv>

ParsedNumber parseNumber(std::string_view text, NumberBase base)
{
    if (base == NumberBase::Hex && (text.starts_with("0x") || text.starts_with("0X")))
        text.remove_prefix(2);
    uint64_t value = 0;
    const char *end = text.data() + text.size();
    const auto [stop, error]
        = std::from_chars(text.data(), end, value, base == NumberBase::Hex ? 16 : 10);
    if (text.empty() || stop != end
        || (error != std::errc() && error != std::errc::result_out_of_range))
        return {};
    if (error == std::errc::result_out_of_range)
        return {ParsedNumber::Kind::TooLarge, 0};
    return {ParsedNumber::Kind::Number, value};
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
    const std::string quoted = std::string(name) + " " + quotedArgument(text);
    const ParsedNumber parsed = parseNumber(text, base);
    if (parsed.kind == ParsedNumber::Kind::NotANumber)
        return {std::nullopt,
            quoted + (hex ? " is not a hexadecimal number" : " is not a decimal number") + " ("
                + range + ")"};
    if (parsed.kind == ParsedNumber::Kind::TooLarge || parsed.value < lowest
        || parsed.value > highest)
        return {std::nullopt, quoted + " is out of range: " + range};
    return {parsed.value, {}};
}
