#include "eepromfile.h"

#include <cstdio>

namespace {

std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::optional<uint16_t> hexWord(std::string_view text)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.remove_prefix(2);
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    uint16_t value = 0;
    for (const char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = static_cast<uint16_t>(value << 4 | digit);
    }
    return value;
}

} // namespace

std::string eepromFileText(const EepromWords &words, const std::vector<std::string> &heading)
{
    std::string text;
    for (const std::string &line : heading)
        text += "# " + line + "\n";
    for (std::size_t word = 0; word < words.size(); ++word) {
        char line[64];
        std::snprintf(line, sizeof line, "%04X  # %02zX ", words[word], word);
        text += line + wordMeaning(static_cast<int>(word)) + "\n";
    }
    return text;
}

ParsedEepromFile parseEepromFile(std::string_view text)
{
    EepromWords words {};
    std::size_t count = 0;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        line = trimmed(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        const std::optional<uint16_t> word = hexWord(line);
        if (!word)
            return {std::nullopt,
                where + "\"" + std::string(line.substr(0, 40))
                    + "\" is not one word of 1 to 4 hexadecimal digits"};
        if (count == words.size())
            return {std::nullopt, where + "more than " + std::to_string(words.size()) + " words"};
        words[count++] = *word;
    }
    if (count != words.size())
        return {std::nullopt,
            "the file holds " + std::to_string(count) + " words, the EEPROM "
                + std::to_string(words.size())};
    return {words, {}};
}
