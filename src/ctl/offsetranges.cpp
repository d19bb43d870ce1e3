#include "offsetranges.h"

#include "numbers.h"
#include "shown.h"

std::optional<OffsetRanges> OffsetRanges::parse(std::string_view text, std::string &error)
{
    OffsetRanges ranges;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view part = text.substr(0, comma);
        const std::size_t dash = part.find('-');
        const CheckedNumber first = checkNumber("--ignore", part.substr(0, dash), 0, UINT32_MAX);
        if (!first.value) {
            error = first.error;
            return std::nullopt;
        }
        Range range {*first.value, *first.value};
        if (dash != std::string_view::npos) {
            const CheckedNumber last
                = checkNumber("--ignore", part.substr(dash + 1), 0, UINT32_MAX);
            if (!last.value) {
                error = last.error;
                return std::nullopt;
            }
            if (*last.value < range.first) {
                error = "--ignore " + quotedArgument(part) + " ends below its start";
                return std::nullopt;
            }
            range.last = *last.value;
        }
        ranges.m_ranges.push_back(range);
        if (comma == std::string_view::npos)
            return ranges;
        text.remove_prefix(comma + 1);
    }
}

bool OffsetRanges::holds(uint64_t offset) const
{
    for (const Range &range : m_ranges)
        if (offset >= range.first && offset <= range.last)
            return true;
    return false;
}
