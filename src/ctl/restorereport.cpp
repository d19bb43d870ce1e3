#include "restorereport.h"

void printWordsNotRestored(const RestoreOutcome &outcome, Output &output)
{
    if (!output.json()) {
        for (const std::string &line : restoreLines(outcome))
            output.print(line);
        return;
    }
    for (const WordNotRestored &word : outcome.failed) {
        JsonLine line = output.cardLine();
        line.text("restore", "failed")
            .number("offset", static_cast<int64_t>(word.offset))
            .number("wanted", word.wanted);
        if (word.read)
            line.number("read", *word.read);
        else
            line.null("read");
        line.text("reason", word.reason);
        output.print(line);
    }
}
