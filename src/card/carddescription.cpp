#include "carddescription.h"

#include <charconv>
#include <cstdio>
#include <vector>

namespace {

// A field's value with the library's escapes undone: "\\", "\n", "\t",
// "\r" and "\xHH"; a backslash before anything else stays as it is.
std::string unescaped(std::string_view value)
{
    auto hexDigit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0'
            : c >= 'A' && c <= 'F'  ? c - 'A' + 10
            : c >= 'a' && c <= 'f'  ? c - 'a' + 10
                                    : -1;
    };
    std::string text;
    text.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const char next = value[i + 1];
        if (next == '\\' || next == 'n' || next == 't' || next == 'r') {
            text += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : '\\';
            ++i;
        } else if (next == 'x' && i + 3 < value.size() && hexDigit(value[i + 2]) >= 0
            && hexDigit(value[i + 3]) >= 0) {
            text += static_cast<char>(hexDigit(value[i + 2]) * 16 + hexDigit(value[i + 3]));
            i += 3;
        } else {
            text += value[i];
        }
    }
    return text;
}

std::optional<CardDescription::Region> parseRegion(std::string_view value)
{
    const std::size_t blank = value.find(' ');
    if (blank == std::string_view::npos || blank == 0)
        return std::nullopt;
    CardDescription::Region region {std::string(value.substr(0, blank)), 0};
    const std::string_view size = value.substr(blank + 1);
    const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), region.size);
    if (error != std::errc() || end != size.data() + size.size())
        return std::nullopt;
    return region;
}

} // namespace

CardDescription CardDescription::parse(std::string_view text)
{
    CardDescription card;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view name = line.substr(0, equals);
        const std::string value = unescaped(line.substr(equals + 1));
        if (name == "address")
            card.address = value;
        else if (name == "slot")
            card.slot = value;
        else if (name == "subsystem")
            card.subsystem = value;
        else if (name == "revision")
            card.revision = value;
        else if (name == "method")
            card.method = value;
        else if (name == "driver")
            card.driver = value;
        else if (name == "decoding")
            card.decoding = value;
        else if (name.size() == 7 && name.starts_with("region") && name[6] >= '0'
            && name[6] <= '5') {
            if (std::optional<Region> region = parseRegion(value))
                card.regions[name[6] - '0'] = std::move(*region);
        }
    }
    return card;
}

std::optional<CardDescription::Region> CardDescription::region(int number) const
{
    const auto found = regions.find(number);
    if (found == regions.end())
        return std::nullopt;
    return found->second;
}

std::optional<bool> CardDescription::decodes(int number) const
{
    const std::optional<Region> shape = region(number);
    if (decoding.empty() || !shape)
        return std::nullopt;
    // The field is a list of kinds separated by blanks.
    std::string_view kinds = decoding;
    while (!kinds.empty()) {
        const std::size_t blank = kinds.find(' ');
        if (kinds.substr(0, blank) == shape->kind)
            return true;
        kinds.remove_prefix(blank == std::string_view::npos ? kinds.size() : blank + 1);
    }
    return false;
}

std::string describeLine(const CardDescription &card, int region)
{
    std::vector<std::string> parts;
    parts.push_back(card.address.empty() ? "unknown address" : card.address);
    if (!card.slot.empty())
        parts.push_back("slot " + card.slot);
    if (!card.subsystem.empty())
        parts.push_back("subsystem " + card.subsystem);
    if (!card.revision.empty())
        parts.push_back("revision " + card.revision);
    if (!card.method.empty())
        parts.push_back(card.method);
    const std::string regionName = "region " + std::to_string(region);
    if (const std::optional<CardDescription::Region> shape = card.region(region))
        parts.push_back(
            regionName + " " + shape->kind + " " + std::to_string(shape->size) + " bytes");
    else if (!card.regions.empty())
        parts.push_back("no " + regionName);
    if (const std::optional<bool> on = card.decodes(region))
        parts.push_back(*on ? "decoding on" : "decoding off");
    if (card.driver)
        parts.push_back(card.driver->empty() ? "no driver" : "driver " + *card.driver);

    std::string line;
    for (const std::string &part : parts) {
        if (!line.empty())
            line += ", ";
        line += part;
    }
    return line;
}

std::string cardListLine(int card, const CardDescription &described, int region)
{
    const bool told = !described.address.empty() || !described.regions.empty();
    // Card numbers are hexadecimal wherever the user types them.
    char number[16];
    std::snprintf(number, sizeof number, "%X", static_cast<unsigned>(card));
    return "card " + std::string(number) + ": "
        + (told ? describeLine(described, region) : "the card library describes no card");
}

CardDescription describeCard(CardApi &cards, int32_t cardIndex, int32_t vendorId, int32_t deviceId)
{
    const char *text = cards.PLX9052_DescribeCard(vendorId, deviceId, cardIndex);
    return text ? CardDescription::parse(text) : CardDescription {};
}
