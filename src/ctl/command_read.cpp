#include "commands.h"

#include "numbers.h"

int runRead(CardSession &card, Reach reach, Output &output)
{
    int status = 0;
    const bool one = reach.first == reach.last;
    for (uint64_t offset = reach.first; offset <= reach.last; offset += 2) {
        const std::optional<uint16_t> word = card.read(offset);
        if (!word)
            status = 1;
        if (output.wordRead(offset, word, card.reason()))
            continue;
        const std::string shown = word ? hexText(*word, 4) : std::string("----");
        output.print(one ? shown : hexText(offset, 2) + ": " + shown);
    }
    return status;
}
