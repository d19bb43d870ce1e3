#include "commands.h"

#include "bridgecommands.h"

#include "carddescription.h"
#include "numbers.h"

namespace { } // namespace

int runOneCard(
    const Invocation &invocation, CardApi &cards, int32_t cardIndex, Output &output, std::FILE *err)
{
    if (isBridgeCommand(invocation.command))
        return runBridgeCommand(invocation, cards, cardIndex, output, err);
    if (const std::string refusal = registerWriteRefusal(invocation); !refusal.empty())
        return usageError(err, refusal);
    const CardDescription described
        = describeCard(cards, cardIndex, invocation.vendorId, invocation.deviceId);
    std::optional<uint64_t> regionSize;
    if (const std::optional<CardDescription::Region> region = described.region(invocation.region))
        regionSize = region->size;
    else if (!described.regions.empty())
        return usageError(err,
            "region " + std::to_string(invocation.region) + ": card " + hexText(cardIndex)
                + " has no such region");
    const CheckedReach checked = checkReach(invocation, regionSize);
    if (!checked.reach)
        return usageError(err, checked.error);

    CardSession card(cards, invocation.vendorId, invocation.deviceId, cardIndex, invocation.region);
    if (!card.opened()) {
        output.reasonOnce("cannot open card " + hexText(static_cast<uint32_t>(cardIndex)));
        return 1;
    }
    output.setCard(cardIndex, described.address, invocation.region);
    switch (invocation.command) {
    case Command::Read:
        return runRead(card, *checked.reach, output);
    case Command::Write:
        return runWrite(invocation, card, *checked.reach, output);
    case Command::Dump:
        return runDump(card, *checked.reach, output);
    case Command::Test:
        return runTest(invocation, card, *checked.reach, output);
    case Command::Watch:
        return runWatch(invocation, card, *checked.reach, output);
    default:
        return kUsageStatus;
    }
}
