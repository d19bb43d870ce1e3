#include "commands.h"

#include "numbers.h"

int runRead(const Invocation &invocation, CardSession &card, Reach reach, Output &output)
{
    const auto width = static_cast<uint64_t>(invocation.width);
    int status = 0;
    const bool one = reach.first == reach.last;
    for (uint64_t offset = reach.first; offset <= reach.last; offset += width) {
        const std::optional<uint32_t> word = card.read(offset, invocation.width);
        if (card.absent())
            return refused(card, output);
        if (!word)
            status = 1;
        if (output.lost())
            break;
        if (output.wordRead(offset, word, card.reason()))
            continue;
        const std::string shown
            = word ? hexText(*word, 2 * invocation.width) : std::string(2 * width, '-');
        output.print(one ? shown : hexText(offset, 2) + ": " + shown);
    }
    return status;
}
