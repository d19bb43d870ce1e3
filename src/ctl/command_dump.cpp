#include "commands.h"

#include "dumptable.h"

int runDump(CardSession &card, Reach reach, Output &output)
{
    int status = 0;
    uint64_t failed = 0;
    DumpWords dump {reach.first, {}};
    for (uint64_t offset = reach.first; offset <= reach.last; offset += 2) {
        std::optional<uint16_t> word = card.read(offset);
        if (!word) {
            status = 1;
            ++failed;
        }
        output.wordRead(offset, word, card.reason());
        dump.words.push_back(word);
    }
    if (!output.json())
        for (const std::string &line : dumpTable(dump))
            output.print(line);
    output.verdict(failed == 0 ? "pass" : "error", failed,
        failed == 0
            ? std::vector<std::string> {}
            : std::vector<std::string> {std::to_string(failed) + " words could not be read"});
    return status;
}
