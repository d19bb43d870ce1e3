#include "pciaddress.h"

#include <charconv>

namespace {

// Reads a hexadecimal field of minDigits to maxDigits digits and the
// separator that follows it (none for the last field).
bool takeField(std::string_view &text, std::size_t minDigits, std::size_t maxDigits, char separator,
    uint32_t &value)
{
    const char *begin = text.data();
    const auto [end, error] = std::from_chars(begin, begin + text.size(), value, 16);
    const auto digits = static_cast<std::size_t>(end - begin);
    if (error != std::errc() || digits < minDigits || digits > maxDigits)
        return false;
    text.remove_prefix(digits);
    if (separator == '\0')
        return text.empty();
    if (text.empty() || text.front() != separator)
        return false;
    text.remove_prefix(1);
    return true;
}

} // namespace

std::optional<PciAddress> PciAddress::parse(std::string_view name)
{
    PciAddress address;
    if (!takeField(name, 4, 8, ':', address.domain) || !takeField(name, 2, 2, ':', address.bus)
        || !takeField(name, 2, 2, '.', address.device)
        || !takeField(name, 1, 1, '\0', address.function))
        return std::nullopt;
    if (address.device > 0x1F || address.function > 7)
        return std::nullopt;
    return address;
}
