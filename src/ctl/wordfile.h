#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The file form of a dump, which dump --output writes, compare reads back
// and write --from loads: lines starting with "#" are comments, blank lines
// and the head of column offsets are skipped, and each other line is
//   OFFSET: WORD WORD ...
// the hexadecimal offset of its first word, then consecutive words of 2, 4
// or 8 hexadecimal digits (1, 2 or 4 bytes), "----" for a word that could
// not be read. A row that starts inside its 16 bytes, as dump writes it,
// keeps its words in their columns with blanks before them.
struct WordLine
{
    uint64_t offset = 0; // of the first word given
    int width = 2; // bytes a word
    std::vector<std::optional<uint32_t>> words;
};

struct ParsedWordLine
{
    std::optional<WordLine> line; // none for a comment, a blank line or the head
    std::string error; // what is wrong with the line
};

ParsedWordLine parseWordLine(std::string_view text);

// The lines of one file in order: one width throughout, each line's words
// past the last line's. Gives what is wrong, naming the line, or nothing.
class WordFileOrder
{
public:
    std::string add(const WordLine &line, std::size_t lineNumber);
    std::optional<int> width() const { return m_width; }
    std::optional<uint64_t> first() const { return m_first; }
    std::optional<uint64_t> last() const { return m_last; } // the last word's offset
    uint64_t words() const { return m_words; }

private:
    std::optional<int> m_width;
    std::optional<uint64_t> m_first;
    std::optional<uint64_t> m_last;
    uint64_t m_words = 0;
};

// The first lines of a file that dump --output writes: what was dumped, as
// comments.
std::vector<std::string> wordFileHeader(const std::string &what, const std::string &when);
