#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The words of a dump, from the word at first on, two bytes apart; nothing
// where a word could not be read.
struct DumpWords
{
    uint64_t first = 0;
    std::vector<std::optional<uint16_t>> words;
};

// The table a person reads: a head of the column offsets, then one line per
// 16 bytes, its offset down the side, eight words a row, "----" for a word
// that could not be read and blanks for words outside the dump. The offsets
// down the side are as wide as the last needs, at least two digits.
std::vector<std::string> dumpTable(const DumpWords &dump);
