#include "commands.h"

#include "dumprows.h"
#include "numbers.h"
#include "replacedfile.h"
#include "shown.h"
#include "wordfile.h"

#include <memory>

int runDump(const Invocation &invocation, CardSession &card, Reach reach, Output &output)
{
    std::unique_ptr<ReplacedFile> file;
    if (invocation.outputFile) {
        file = std::make_unique<ReplacedFile>(*invocation.outputFile);
        if (!file->error().empty()) {
            output.reasonOnce(file->error());
            output.verdict("error", 0, {file->error()});
            return 1;
        }
    }
    const int width = invocation.width;
    DumpRows rows(reach.first, reach.last, width);
    // The rows go to the file, or to people as they are read.
    const bool toPeople = !output.json() && !file;
    if (file) {
        for (const std::string &line :
            wordFileHeader(output.cardText() + ", region " + std::to_string(invocation.region)
                    + ", " + hexText(reach.first) + " to " + hexText(reach.last),
                timestampNow()))
            file->line(line);
        file->line("#" + rows.head().substr(1));
    } else if (toPeople) {
        output.print(rows.head());
    }
    int status = 0;
    uint64_t failed = 0;
    for (uint64_t offset = reach.first; offset <= reach.last;
         offset += static_cast<uint64_t>(width)) {
        const std::optional<uint32_t> word = card.read(offset, width);
        if (card.absent())
            return refused(card, output);
        if (!word) {
            status = 1;
            ++failed;
        }
        if (output.lost())
            break;
        output.wordRead(offset, word, card.reason());
        if (const std::optional<std::string> line = rows.add(word)) {
            if (file)
                file->line(*line);
            else if (toPeople)
                output.print(*line);
        }
    }
    if (file) {
        if (const std::string error = file->commit(); !error.empty()) {
            output.reasonOnce(error);
            status = 1;
            ++failed;
        } else if (!output.json()) {
            output.print(
                std::to_string((reach.last - reach.first) / static_cast<uint64_t>(width) + 1)
                + " words into " + shown(*invocation.outputFile));
        }
    }
    output.verdict(failed == 0 ? "pass" : "error", failed,
        failed == 0 ? std::vector<std::string> {}
                    : std::vector<std::string> {std::to_string(failed) + " words failed"});
    return status;
}
