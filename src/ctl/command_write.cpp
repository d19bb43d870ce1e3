#include "commands.h"

#include "numbers.h"
#include "wordfilereader.h"

namespace {

// One word written, and read back with --verify; false when it failed.
bool writeWord(const Invocation &invocation, CardSession &card, uint64_t offset, uint16_t value,
    Output &output)
{
    std::optional<std::string> reason;
    std::optional<uint16_t> readBack;
    if (!card.write(offset, value)) {
        reason = card.reason();
    } else if (invocation.verify) {
        readBack = card.read(offset);
        if (!readBack)
            reason = card.reason();
        else if (*readBack != value)
            reason = "offset " + hexText(offset) + ": wrote " + hexText(value, 4) + ", read back "
                + hexText(*readBack, 4);
    }
    if (reason)
        output.reasonOnce(*reason);
    if (output.json()) {
        JsonLine line = output.cardLine();
        line.number("offset", static_cast<int64_t>(offset)).number("value", value);
        if (readBack)
            line.number("read", *readBack);
        if (invocation.verify || reason)
            line.boolean("ok", !reason);
        if (reason)
            line.text("reason", *reason);
        output.print(line);
    }
    return !reason;
}

} // namespace

int runWrite(const Invocation &invocation, CardSession &card, Reach reach, Output &output)
{
    int status = 0;
    if (invocation.takesWordFile()) {
        // The file was read through before the card was opened; a word that
        // could not be read when it was dumped is left as it is.
        const WordFileScan scan = readWordFile(invocation.file, [&](const WordLine &line) {
            uint64_t offset = line.offset;
            for (const std::optional<uint32_t> &value : line.words) {
                if (value
                    && !writeWord(invocation, card, offset, static_cast<uint16_t>(*value), output))
                    status = 1;
                offset += 2;
            }
            return true;
        });
        if (!scan.error.empty()) {
            output.reasonOnce(scan.error);
            return 1;
        }
        return status;
    }
    uint64_t offset = reach.first;
    for (uint16_t value : invocation.values) {
        if (!writeWord(invocation, card, offset, value, output))
            status = 1;
        offset += 2;
    }
    return status;
}
