#include "wordfile.h"

#include "numbers.h"

namespace {

bool hexDigits(std::string_view text)
{
    return !text.empty()
        && text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

// The head of column offsets, as dump prints it above its rows.
bool columnHead(std::string_view text)
{
    return text.find_first_not_of("0123456789abcdefABCDEF ") == std::string_view::npos;
}

} // namespace

ParsedWordLine parseWordLine(std::string_view text)
{
    if (text.ends_with('\r'))
        text.remove_suffix(1);
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos || text[start] == '#')
        return {};
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        if (columnHead(text))
            return {};
        return {std::nullopt, "is not OFFSET: WORD..."};
    }
    const std::string_view offsetText = text.substr(start, colon - start);
    if (!hexDigits(offsetText))
        return {std::nullopt, "offset \"" + std::string(offsetText) + "\" is not hexadecimal"};
    const ParsedNumber offset = parseNumber(offsetText, NumberBase::Hex);
    if (offset.kind != ParsedNumber::Kind::Number)
        return {std::nullopt, "offset " + std::string(offsetText) + " is out of range"};

    std::string_view rest = text.substr(colon + 1);
    while (rest.ends_with(' '))
        rest.remove_suffix(1);
    const std::size_t blanks = rest.find_first_not_of(' ');
    if (blanks == std::string_view::npos)
        return {std::nullopt, "holds no word"};
    WordLine line;
    std::size_t skipped = 0;
    std::size_t digits = 0;
    rest.remove_prefix(blanks);
    while (!rest.empty()) {
        const std::size_t end = rest.find(' ');
        const std::string_view cell = rest.substr(0, end);
        if (digits == 0) {
            digits = cell.size();
            if (digits != 2 && digits != 4 && digits != 8)
                return {std::nullopt, "word \"" + std::string(cell) + "\" is not 2, 4 or 8 digits"};
            // Blanks before the first word stand for the cells before it.
            if ((blanks - 1) % (digits + 1) != 0)
                return {std::nullopt, "its first word is not in a column"};
            skipped = (blanks - 1) / (digits + 1);
        }
        if (cell.size() != digits)
            return {std::nullopt,
                "word \"" + std::string(cell) + "\" is not " + std::to_string(digits)
                    + " digits as the first"};
        if (cell == std::string(digits, '-'))
            line.words.emplace_back(std::nullopt);
        else if (hexDigits(cell))
            line.words.emplace_back(
                static_cast<uint32_t>(parseNumber(cell, NumberBase::Hex).value));
        else
            return {std::nullopt, "word \"" + std::string(cell) + "\" is not hexadecimal"};
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
        if (rest.starts_with(' '))
            return {std::nullopt, "words are one blank apart"};
    }
    line.width = static_cast<int>(digits / 2);
    line.offset = offset.value + skipped * static_cast<uint64_t>(line.width);
    if (line.offset % static_cast<uint64_t>(line.width) != 0)
        return {std::nullopt,
            "offset " + hexText(line.offset) + " is not a multiple of "
                + std::to_string(line.width)};
    return {line, {}};
}

std::string WordFileOrder::add(const WordLine &line, std::size_t lineNumber)
{
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    if (m_width && *m_width != line.width)
        return where + "words of " + std::to_string(line.width) + " bytes after words of "
            + std::to_string(*m_width);
    if (m_last && line.offset <= *m_last)
        return where + "offset " + hexText(line.offset) + " is not past the last word, "
            + hexText(*m_last);
    const uint64_t words = line.words.size();
    m_width = line.width;
    if (!m_first)
        m_first = line.offset;
    m_last = line.offset + (words - 1) * static_cast<uint64_t>(line.width);
    m_words += words;
    return {};
}

std::vector<std::string> wordFileHeader(const std::string &what, const std::string &when)
{
    return {"# tarnwellctl dump: " + what, "# taken " + when,
        "# OFFSET: WORD... as tarnwellctl compare and write --from read it"};
}
