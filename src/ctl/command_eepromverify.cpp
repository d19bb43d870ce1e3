#include "bridgecommands.h"

#include "cardeeprom.h"
#include "eepromlines.h"
#include "numbers.h"

int runEepromVerify(const Invocation &invocation, CardSession &card, Output &output)
{
    const std::optional<EepromWords> image = readImageFile(invocation.file, output);
    if (!image)
        return 2;
    CardEeprom eeprom(card);
    const EepromContents contents = eeprom.read();
    if (!contents.words) {
        output.reasonOnce(contents.error);
        return 1;
    }
    const std::vector<int> differing = differingWords(*contents.words, *image);
    for (const int word : differing) {
        const auto at = static_cast<std::size_t>(word);
        if (output.json()) {
            JsonLine line = output.cardLine();
            line.number("word", word)
                .number("eeprom", (*contents.words)[at])
                .number("file", (*image)[at])
                .text("meaning", wordMeaning(word));
            output.print(line);
        } else {
            output.print("word " + hexText(static_cast<uint64_t>(word), 2) + ": the EEPROM holds "
                + hexText((*contents.words)[at], 4) + ", the file " + hexText((*image)[at], 4)
                + " (" + wordMeaning(word) + ")");
        }
    }
    if (output.json()) {
        JsonLine line = output.cardLine();
        line.text("file", invocation.file)
            .boolean("same", differing.empty())
            .number("differing", static_cast<int64_t>(differing.size()));
        output.print(line);
    } else {
        output.print(differing.empty() ? "the EEPROM holds " + invocation.file + " word for word"
                                       : "the EEPROM differs from " + invocation.file + " in "
                    + std::to_string(differing.size()) + " of 64 words");
    }
    return differing.empty() ? 0 : 1;
}
