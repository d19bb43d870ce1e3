#include "memoryrestore.h"

#include "numbers.h"

RestoreOutcome restoreWords(WordAccess &memory, uint64_t first, const std::vector<uint16_t> &words)
{
    RestoreOutcome outcome;
    outcome.words = words.size();
    uint64_t offset = first;
    for (uint16_t word : words) {
        if (!memory.write(offset, word)) {
            outcome.failed.push_back({offset, word, std::nullopt, "write: " + memory.reason()});
        } else if (const std::optional<uint16_t> back = memory.read(offset); !back) {
            outcome.failed.push_back({offset, word, std::nullopt, "read-back: " + memory.reason()});
        } else if (*back != word) {
            outcome.failed.push_back(
                {offset, word, back, "read back " + hexText(*back, 4) + " after writing it"});
        }
        offset += 2;
    }
    return outcome;
}

std::vector<std::string> restoreLines(const RestoreOutcome &outcome)
{
    std::vector<std::string> lines;
    if (outcome.complete())
        return lines;
    for (const WordNotRestored &word : outcome.failed)
        lines.push_back("not put back at " + hexText(word.offset, 2) + " ("
            + hexText(word.wanted, 4) + "): " + word.reason);
    return lines;
}
