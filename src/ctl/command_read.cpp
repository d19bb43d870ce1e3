#include "commands.h"

#include "numbers.h"

int runRead(CardSession &card, Reach reach, Output &output)
{
    int status = 0;
    const bool one = reach.first == reach.last;
    for (uint64_t offset = reach.first; offset <= reach.last; offset += 2) {
        const std::optional<uint16_t> word = card.read(offset);
        if (!word) {
            status = 1;
            output.reasonOnce(card.reason());
        }
        if (output.json()) {
            JsonLine line = output.cardLine();
            line.number("offset", static_cast<int64_t>(offset));
            if (word)
                line.number("value", *word);
            else
                line.text("reason", card.reason());
            output.print(line);
            continue;
        }
        const std::string shown = word ? hexText(*word, 4) : std::string("----");
        output.print(one ? shown : hexText(offset, 2) + ": " + shown);
    }
    return status;
}
