#include "commands.h"

#include "interruption.h"
#include "numbers.h"

int runWatch(const Invocation &invocation, CardSession &card, Reach reach, Output &output)
{
    const Interruption interruption;
    const int digits = 2 * invocation.width;
    int status = 0;
    uint64_t samples = 0;
    std::optional<std::optional<uint32_t>> previous; // none before the first read
    while (!Interruption::raised() && !output.lost()) {
        const std::optional<uint32_t> word = card.read(reach.first, invocation.width);
        if (card.absent())
            return refused(card, output);
        if (!previous || *previous != word) {
            previous = word;
            if (!word)
                status = 1;
            if (!output.wordRead(reach.first, word, card.reason()))
                output.print(timestampNow() + " " + hexText(reach.first, 2) + ": "
                    + (word ? hexText(*word, digits) : std::string(digits, '-')));
        }
        // --count counts the reads, whether the word changed or not.
        if (invocation.watchCount && ++samples == *invocation.watchCount)
            break;
        if (!Interruption::sleep(invocation.intervalMs))
            break;
    }
    return status;
}
