#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Offsets to leave out of a comparison, as the command line gives them:
// "10,20-2E", hexadecimal offsets and inclusive ranges, comma-separated.
class OffsetRanges
{
public:
    struct Range
    {
        uint64_t first = 0;
        uint64_t last = 0;
    };

    // Gives what is wrong, naming the part, or nothing.
    static std::optional<OffsetRanges> parse(std::string_view text, std::string &error);
    bool holds(uint64_t offset) const;

private:
    std::vector<Range> m_ranges;
};
