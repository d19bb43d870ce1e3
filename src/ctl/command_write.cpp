#include "commands.h"

#include "numbers.h"
#include "wordfilereader.h"

namespace {

// One word written: with a mask, read and merged first and read back after;
// with --verify, read back. False when it failed.
bool writeWord(const Invocation &invocation, CardSession &card, uint64_t offset, int width,
    Invocation::Value value, Output &output)
{
    const int digits = 2 * width;
    std::optional<std::string> reason;
    std::optional<uint32_t> before;
    std::optional<uint32_t> readBack;
    uint32_t written = value.value;
    if (value.mask) {
        before = card.read(offset, width);
        if (!before)
            reason = card.reason();
        else
            written = (*before & ~*value.mask) | (value.value & *value.mask);
    }
    const uint32_t checked = value.mask.value_or(width == 4 ? 0xFFFFFFFF : (1u << (8 * width)) - 1);
    if (!reason && !card.write(offset, width, written)) {
        reason = card.reason();
    } else if (!reason && (invocation.verify || value.mask)) {
        readBack = card.read(offset, width);
        if (!readBack)
            reason = card.reason();
        else if ((*readBack & checked) != (written & checked))
            reason = "offset " + hexText(offset) + ": wrote " + hexText(written, digits)
                + ", read back " + hexText(*readBack, digits);
    }
    if (card.absent())
        return false;
    if (reason)
        output.reasonOnce(*reason);
    if (output.json()) {
        JsonLine line = output.cardLine();
        line.number("offset", static_cast<int64_t>(offset)).number("value", written);
        if (value.mask)
            line.number("mask", *value.mask);
        if (before)
            line.number("before", *before);
        if (readBack)
            line.number("read", *readBack);
        if (invocation.verify || value.mask || reason)
            line.boolean("ok", !reason);
        if (reason)
            line.text("reason", *reason);
        output.print(line);
    }
    return !reason;
}

// Each word that the command line or the file gives, in order.
template<typename Each>
std::string forEachValue(const Invocation &invocation, Reach reach, Each each)
{
    if (!invocation.takesWordFile()) {
        uint64_t offset = reach.first;
        for (const Invocation::Value &value : invocation.values) {
            each(offset, invocation.width, value);
            offset += static_cast<uint64_t>(invocation.width);
        }
        return {};
    }
    // The file was read through before; a word that could not be read when
    // it was dumped is left as it is.
    return readWordFile(invocation.file, [&](const WordLine &line) {
        uint64_t offset = line.offset;
        for (const std::optional<uint32_t> &value : line.words) {
            if (value)
                each(offset, line.width, Invocation::Value {*value, std::nullopt});
            offset += static_cast<uint64_t>(line.width);
        }
        return true;
    }).error;
}

} // namespace

int runWrite(const Invocation &invocation, CardSession &card, Reach reach, Output &output)
{
    int status = 0;
    uint64_t words = 0;
    const std::string error
        = forEachValue(invocation, reach, [&](uint64_t offset, int width, Invocation::Value value) {
              if (card.absent())
                  return;
              if (!writeWord(invocation, card, offset, width, value, output))
                  status = 1;
              ++words;
          });
    if (card.absent())
        return refused(card, output);
    if (!error.empty()) {
        output.reasonOnce(error);
        return 1;
    }
    output.wordsWritten(words);
    return status;
}

int runDryWrite(const Invocation &invocation, Reach reach, Output &output)
{
    const std::string error
        = forEachValue(invocation, reach, [&](uint64_t offset, int width, Invocation::Value value) {
              const int digits = 2 * width;
              if (output.json()) {
                  JsonLine line = output.cardLine();
                  line.number("offset", static_cast<int64_t>(offset)).number("value", value.value);
                  if (value.mask)
                      line.number("mask", *value.mask);
                  output.print(line.boolean("dry_run", true));
              } else if (value.mask) {
                  output.print("would write " + hexText(offset, 2) + ": bits "
                      + hexText(*value.mask, digits) + " to " + hexText(value.value, digits)
                      + ", the others as read then");
              } else {
                  output.print(
                      "would write " + hexText(offset, 2) + ": " + hexText(value.value, digits));
              }
          });
    if (!error.empty()) {
        output.reasonOnce(error);
        return 1;
    }
    return 0;
}
