#include "eepromlines.h"

#include "bridgefiles.h"
#include "eepromfile.h"
#include "numbers.h"
#include "registerlines.h"

#include <algorithm>
#include <cstdio>

void printImage(Output &output, const EepromWords &words, int32_t vendorId, int32_t deviceId)
{
    const ImageContents image = readImage(words);
    if (output.json()) {
        for (std::size_t word = 0; word < words.size(); ++word) {
            JsonLine line = output.cardLine();
            line.number("word", static_cast<int64_t>(word))
                .number("value", words[word])
                .text("meaning", wordMeaning(static_cast<int>(word)));
            output.print(line);
        }
    } else {
        for (std::size_t word = 0; word < words.size(); ++word)
            output.print(hexText(word, 2) + "  " + hexText(words[word], 4) + "  "
                + wordMeaning(static_cast<int>(word)));
        if (std::all_of(words.begin(), words.end(), [](uint16_t w) { return w == 0xFFFF; })) {
            // A blank part loads nothing: its words decoded would say nothing true.
            printFindings(output, imageFindings(words, vendorId, deviceId));
            return;
        }
        char identity[160];
        std::snprintf(identity, sizeof identity,
            "the image gives the card: IDs %04X:%04X, class %06X, revision %02X, subsystem "
            "%04X:%04X, interrupt pin %u",
            image.vendorId, image.deviceId, image.classCode, image.revision,
            image.subsystemVendorId, image.subsystemId, image.interruptPin);
        output.print(identity);
        output.print("and loads these registers:");
    }
    printRegisters(output, image.registers, -1, imageFindings(words, vendorId, deviceId));
}

std::string wordList(const std::vector<int> &words)
{
    std::string list;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            list += i + 1 == words.size() ? " and " : ", ";
        list += hexText(static_cast<uint64_t>(words[i]), 2);
    }
    return (words.size() == 1 ? "word " : "words ") + list;
}

namespace {

// No image's file is longer than this, comments and all.
constexpr std::size_t kMostFileBytes = 64 * 1024;

} // namespace

std::optional<EepromWords> readImageFile(const std::string &path, Output &output)
{
    std::string error;
    const std::optional<std::string> text = readSmallFile(path, kMostFileBytes, error);
    if (!text) {
        output.reasonOnce(error);
        return std::nullopt;
    }
    const ParsedEepromFile parsed = parseEepromFile(*text);
    if (!parsed.words)
        output.reasonOnce(path + ": " + parsed.error);
    return parsed.words;
}
