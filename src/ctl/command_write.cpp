#include "commands.h"

#include "numbers.h"

int runWrite(const Invocation &invocation, CardSession &card, Reach reach, Output &output)
{
    int status = 0;
    uint64_t offset = reach.first;
    for (uint16_t value : invocation.values) {
        std::optional<std::string> reason;
        std::optional<uint16_t> readBack;
        if (!card.write(offset, value)) {
            reason = card.reason();
        } else if (invocation.verify) {
            readBack = card.read(offset);
            if (!readBack)
                reason = card.reason();
            else if (*readBack != value)
                reason = "offset " + hexText(offset) + ": wrote " + hexText(value, 4)
                    + ", read back " + hexText(*readBack, 4);
        }
        if (reason) {
            status = 1;
            output.reasonOnce(*reason);
        }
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
        offset += 2;
    }
    return status;
}
