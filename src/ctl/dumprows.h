#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The table a person reads, made a row at a time as the words are read, so
// that a dump of any size shows its rows as they come and holds one row:
// a head of the column offsets, then one line per 16 bytes, its offset down
// the side, "----" for a word that could not be read and blanks for words
// outside the dump. The offsets down the side are as wide as the last
// needs, at least two digits. Words are width bytes: 1, 2 or 4.
class DumpRows
{
public:
    DumpRows(uint64_t first, uint64_t last, int width = 2);

    std::string head() const;
    // The next word, in order from first; the row's line once the word ends
    // a row or the dump, else nothing.
    std::optional<std::string> add(std::optional<uint32_t> word);

private:
    uint64_t m_next;
    uint64_t m_last;
    int m_width;
    int m_offsetDigits;
    std::string m_line;
};
