#pragma once

#include "eepromimage.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An EEPROM image as a text file a person can read and diff: one word a
// line, four hexadecimal digits, 64 lines in word order; "#" starts a
// comment, to the line's end, and blank lines are skipped. The file
// tarnwellctl writes gives each word's number and meaning as its comment.
std::string eepromFileText(const EepromWords &words, const std::vector<std::string> &heading);

struct ParsedEepromFile
{
    std::optional<EepromWords> words;
    std::string error; // when there are none: the line and what is wrong
};

ParsedEepromFile parseEepromFile(std::string_view text);
