#include "cardaddress.h"

#include "numbers.h"
#include "shown.h"

namespace {

struct Part
{
    const char *name;
    uint32_t highest;
};

// One part: empty or "*" is any; else hexadecimal within its range.
bool readPart(std::string_view text, Part part, std::optional<uint32_t> &into, std::string &error)
{
    if (text.empty() || text == "*")
        return true;
    const ParsedNumber parsed = parseNumber(text, NumberBase::Hex);
    if (parsed.kind != ParsedNumber::Kind::Number || parsed.value > part.highest) {
        error = std::string(part.name) + " " + quotedArgument(text) + " is not 0 to "
            + hexText(part.highest);
        return false;
    }
    into = static_cast<uint32_t>(parsed.value);
    return true;
}

constexpr Part kDomain {"domain", 0x7FFFFFFF};
constexpr Part kBus {"bus", 0xFF};
constexpr Part kDevice {"device", 0x1F};
constexpr Part kFunction {"function", 7};

} // namespace

ParsedAddress parseAddressPattern(std::string_view text)
{
    const std::string form = "-s " + quotedArgument(text);
    AddressPattern pattern;
    std::string error;
    std::string_view rest = text;
    const std::size_t lastColon = rest.rfind(':');
    if (lastColon != std::string_view::npos) {
        std::string_view front = rest.substr(0, lastColon);
        rest.remove_prefix(lastColon + 1);
        const std::size_t firstColon = front.find(':');
        if (firstColon != std::string_view::npos) {
            if (front.find(':', firstColon + 1) != std::string_view::npos)
                return {std::nullopt, form + " is not [[DOMAIN:]BUS:]DEVICE[.FUNCTION]"};
            if (!readPart(front.substr(0, firstColon), kDomain, pattern.domain, error))
                return {std::nullopt, form + ": " + error};
            front.remove_prefix(firstColon + 1);
        }
        if (!readPart(front, kBus, pattern.bus, error))
            return {std::nullopt, form + ": " + error};
    }
    const std::size_t dot = rest.find('.');
    if (!readPart(rest.substr(0, dot), kDevice, pattern.device, error))
        return {std::nullopt, form + ": " + error};
    if (dot != std::string_view::npos
        && !readPart(rest.substr(dot + 1), kFunction, pattern.function, error))
        return {std::nullopt, form + ": " + error};
    return {pattern, {}};
}

bool AddressPattern::matches(std::string_view address) const
{
    // "DOMAIN:BB:DD.F", as the kernel names a device; domains beyond FFFF
    // (behind a volume management device) have more digits.
    const std::size_t busColon = address.find(':');
    const std::size_t deviceColon = address.find(':', busColon + 1);
    const std::size_t dot = address.find('.', deviceColon + 1);
    if (busColon == std::string_view::npos || deviceColon != busColon + 3 || dot != deviceColon + 3
        || address.size() != dot + 2)
        return false;
    const std::string_view texts[] {address.substr(0, busColon), address.substr(busColon + 1, 2),
        address.substr(deviceColon + 1, 2), address.substr(dot + 1)};
    const std::optional<uint32_t> *wanted[] {&domain, &bus, &device, &function};
    for (int i = 0; i < 4; ++i) {
        const ParsedNumber parsed = parseNumber(texts[i], NumberBase::Hex);
        if (parsed.kind != ParsedNumber::Kind::Number || texts[i].starts_with("0x"))
            return false;
        if (*wanted[i] && **wanted[i] != parsed.value)
            return false;
    }
    return true;
}
