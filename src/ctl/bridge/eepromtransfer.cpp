#include "eepromtransfer.h"

#include <cstdio>

namespace {

// "word 2F", in hexadecimal as every word number tarnwellctl shows.
std::string wordName(std::size_t word)
{
    char text[16];
    std::snprintf(text, sizeof text, "word %02zX", word);
    return text;
}

} // namespace

EepromContents readEeprom(Microwire &wire)
{
    EepromContents contents;
    const std::optional<bool> answers = wire.answers();
    if (!answers) {
        contents.error = wire.reason();
        return contents;
    }
    if (!*answers) {
        contents.absent = true;
        contents.error = "no serial EEPROM answers (the bit before the data reads 1): none is "
                         "fitted, or its pins do not reach it";
        return contents;
    }
    EepromWords words {};
    for (std::size_t word = 0; word < words.size(); ++word) {
        const std::optional<uint16_t> value = wire.read(static_cast<int>(word));
        if (!value) {
            contents.error = "reading EEPROM " + wordName(word) + ": " + wire.reason();
            return contents;
        }
        words[word] = *value;
    }
    contents.words = words;
    return contents;
}

std::vector<int> differingWords(const EepromWords &a, const EepromWords &b)
{
    std::vector<int> words;
    for (std::size_t word = 0; word < a.size(); ++word)
        if (a[word] != b[word])
            words.push_back(static_cast<int>(word));
    return words;
}

EepromWriteOutcome writeEeprom(Microwire &wire, const EepromWords &old, const EepromWords &image)
{
    EepromWriteOutcome outcome;
    if (!wire.enableWrites()) {
        outcome.error = "enabling the EEPROM's writes: " + wire.reason();
        return outcome;
    }
    for (const int word : differingWords(old, image)) {
        if (!wire.write(word, image[static_cast<std::size_t>(word)])) {
            outcome.failedWord = word;
            outcome.error = "writing EEPROM " + wordName(static_cast<std::size_t>(word)) + ": "
                + wire.reason();
            break;
        }
        outcome.written.push_back(word);
    }
    // Disabled again whatever happened, so that no stray clock writes it.
    if (!wire.disableWrites() && outcome.error.empty())
        outcome.error = "disabling the EEPROM's writes: " + wire.reason();
    const EepromContents back = readEeprom(wire);
    outcome.readBack = back.words;
    if (!back.words && outcome.error.empty())
        outcome.error = "reading the EEPROM back: " + back.error;
    return outcome;
}
