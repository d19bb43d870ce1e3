#include "commands.h"

#include "interruption.h"
#include "numbers.h"

#include <ctime>

int runWatch(const Invocation &invocation, CardSession &card, Reach reach, Output &output)
{
    const Interruption interruption;
    int status = 0;
    uint64_t printed = 0;
    std::optional<std::optional<uint16_t>> previous; // none before the first read
    while (!Interruption::raised()) {
        const std::optional<uint16_t> word = card.read(reach.first);
        if (!previous || *previous != word) {
            previous = word;
            if (!word)
                status = 1;
            if (!output.wordRead(reach.first, word, card.reason()))
                output.print(timestampNow() + " " + hexText(reach.first, 2) + ": "
                    + (word ? hexText(*word, 4) : std::string("----")));
            if (invocation.watchCount && ++printed == *invocation.watchCount)
                break;
        }
        // A signal ends the sleep early; the loop's test then ends the watch.
        const timespec pause {static_cast<time_t>(invocation.intervalMs / 1000),
            static_cast<long>(invocation.intervalMs % 1000) * 1000000L};
        nanosleep(&pause, nullptr);
    }
    return status;
}
