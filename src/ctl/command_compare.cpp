#include "commands.h"

#include "numbers.h"
#include "shown.h"
#include "wordfilereader.h"

int runCompare(const Invocation &invocation, CardSession &card, Output &output)
{
    const std::string file = shown(invocation.file);
    uint64_t compared = 0;
    uint64_t differ = 0;
    uint64_t ignored = 0;
    uint64_t unread = 0;
    std::vector<std::string> details;
    const WordFileScan scan = readWordFile(invocation.file, [&](const WordLine &line) {
        uint64_t offset = line.offset;
        for (const std::optional<uint32_t> &expected : line.words) {
            const uint64_t at = offset;
            offset += static_cast<uint64_t>(line.width);
            if (!expected || (invocation.ignore && invocation.ignore->holds(at))) {
                ++ignored;
                continue;
            }
            const std::optional<uint32_t> word = card.read(at, line.width);
            if (card.absent() || output.lost())
                return false;
            if (!word) {
                ++unread;
                output.wordRead(at, word, card.reason());
                continue;
            }
            ++compared;
            if (*word == *expected)
                continue;
            ++differ;
            const uint32_t bits = *word ^ *expected;
            const int digits = 2 * line.width;
            const std::string text = "offset " + hexText(at, 2) + ": card " + hexText(*word, digits)
                + ", file " + hexText(*expected, digits) + ", bits " + hexText(bits, digits);
            if (details.size() < 16)
                details.push_back(text);
            if (output.json()) {
                JsonLine json = output.cardLine();
                json.number("offset", static_cast<int64_t>(at))
                    .number("value", *word)
                    .number("expected", *expected)
                    .number("bits", bits);
                output.print(json);
            } else {
                output.print(text);
            }
        }
        return true;
    });
    if (card.absent())
        return refused(card, output);
    if (!scan.error.empty()) {
        output.reasonOnce(scan.error);
        output.verdict("error", differ, {scan.error});
        return 2;
    }
    const std::string result = unread > 0 ? "error" : differ > 0 ? "differ" : "same";
    if (output.json()) {
        JsonLine summary = output.cardLine();
        summary.text("result", result)
            .text("file", invocation.file)
            .number("compared", static_cast<int64_t>(compared))
            .number("differ", static_cast<int64_t>(differ))
            .number("ignored", static_cast<int64_t>(ignored))
            .number("unread", static_cast<int64_t>(unread));
        output.print(summary);
    } else {
        const std::string counts = std::to_string(compared) + " words compared with " + file
            + (ignored > 0 ? ", " + std::to_string(ignored) + " left out" : "")
            + (unread > 0 ? ", " + std::to_string(unread) + " could not be read" : "");
        output.print(result == "same" ? "SAME: " + counts
                : result == "differ"  ? "DIFFER: " + std::to_string(differ) + " of " + counts
                                      : "ERROR: " + counts);
    }
    output.verdict(result == "same" ? "pass"
            : result == "differ"    ? "fail"
                                    : "error",
        differ + unread, std::move(details));
    return result == "same" ? 0 : 1;
}
