#include "commands.h"

#include "bridgecommands.h"

#include "carddescription.h"
#include "numbers.h"

#include "shown.h"
#include "wordfilereader.h"

namespace {

// What a word file reaches, read through once before the card is opened, so
// that a file that does not fit writes nothing and compares nothing.
CheckedReach fileReach(const Invocation &invocation, std::optional<uint64_t> regionSize)
{
    const WordFileScan scan = readWordFile(invocation.file);
    if (!scan.error.empty())
        return {std::nullopt, scan.error};
    Invocation ranged = invocation;
    ranged.command = Command::Dump;
    ranged.width = *scan.order.width();
    ranged.first = scan.order.first();
    ranged.last = scan.order.last();
    CheckedReach checked = checkReach(ranged, regionSize);
    if (!checked.reach)
        checked.error = shown(invocation.file) + ": " + checked.error;
    return checked;
}

} // namespace

int refused(const CardSession &card, Output &output)
{
    output.reasonOnce(card.reason());
    return kUsageStatus;
}

int runOneCard(const Invocation &invocation, CardApi &cards, DescribedCards &descriptions,
    int32_t cardIndex, Output &output, std::FILE *err)
{
    if (isBridgeCommand(invocation.command))
        return runBridgeCommand(
            invocation, cards, descriptions.of(cardIndex), cardIndex, output, err);
    if (const std::string refusal = registerWriteRefusal(invocation); !refusal.empty())
        return usageError(err, refusal);
    const CardDescription &described = descriptions.of(cardIndex);
    std::optional<uint64_t> regionSize;
    if (const std::optional<CardDescription::Region> region = described.region(invocation.region))
        regionSize = region->size;
    else if (!described.regions.empty())
        return usageError(err,
            "region " + std::to_string(invocation.region) + ": card " + hexText(cardIndex)
                + " has no such region");
    const CheckedReach checked = invocation.takesWordFile() ? fileReach(invocation, regionSize)
                                                            : checkReach(invocation, regionSize);
    if (!checked.reach)
        return usageError(err, checked.error);

    output.setCard(cardIndex, described.address, invocation.region);
    if (invocation.dryRun)
        return runDryWrite(invocation, *checked.reach, output);
    CardSession card(cards, invocation.vendorId, invocation.deviceId, cardIndex, invocation.region);
    if (!card.opened()) {
        output.reasonOnce("cannot open card " + hexText(static_cast<uint32_t>(cardIndex)));
        return 1;
    }
    switch (invocation.command) {
    case Command::Read:
        return runRead(invocation, card, *checked.reach, output);
    case Command::Write:
        return runWrite(invocation, card, *checked.reach, output);
    case Command::Dump:
        return runDump(invocation, card, *checked.reach, output);
    case Command::Compare:
        return runCompare(invocation, card, output);
    case Command::Test:
        return runTest(invocation, card, described, *checked.reach, output);
    case Command::Watch:
        return runWatch(invocation, card, *checked.reach, output);
    default:
        return kUsageStatus;
    }
}
