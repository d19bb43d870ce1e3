#include "tarnwellctl.h"

#include "arguments.h"
#include "bridgecommands.h"
#include "carddescription.h"
#include "cardlibraryerror.h"
#include "commands.h"
#include "numbers.h"
#include "usage.h"
#include "vordalibrary.h"

#include <algorithm>

namespace {

constexpr int kUsageError = 2;

int usageError(std::FILE *err, const std::string &message)
{
    std::fprintf(err, "tarnwellctl: %s\nTry 'tarnwellctl --help' for more.\n", message.c_str());
    return kUsageError;
}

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
        std::fprintf(err, "tarnwellctl: cannot open card %X\n", static_cast<unsigned>(cardIndex));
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
        return kUsageError;
    }
}

// Where each counted card sits; only asked of the library when an option
// names cards by place, so that a card number costs no description.
std::vector<CardPlace> cardPlaces(const Invocation &invocation, CardApi &cards, int count)
{
    std::vector<CardPlace> places(static_cast<std::size_t>(std::max(count, 0)));
    if (!invocation.cards.address && !invocation.cards.slot)
        return places;
    for (int card = 0; card < count; ++card) {
        const CardDescription described
            = describeCard(cards, card, invocation.vendorId, invocation.deviceId);
        places[static_cast<std::size_t>(card)] = {described.address, described.slot};
    }
    return places;
}

int runOnCards(const Invocation &invocation, CardApi &cards, Output &output, std::FILE *err)
{
    const int16_t count = cards.PLX9052_CountCards(invocation.vendorId, invocation.deviceId);
    const std::vector<CardPlace> places = cardPlaces(invocation, cards, count);
    if (invocation.command == Command::List)
        return runList(invocation, cards, places, output);

    const ChosenCards chosen = chooseCards(invocation.cards, places,
        hexText(static_cast<uint32_t>(invocation.vendorId), 4) + ":"
            + hexText(static_cast<uint32_t>(invocation.deviceId), 4));
    if (!chosen.error.empty()) {
        if (chosen.status == kUsageError)
            return usageError(err, chosen.error);
        std::fprintf(err, "tarnwellctl: %s\n", chosen.error.c_str());
        return chosen.status;
    }
    return runOneCard(invocation, cards, chosen.cards.front(), output, err);
}

} // namespace

int runTarnwellctl(const std::vector<std::string> &arguments, std::FILE *out, std::FILE *err)
{
    const ParsedArguments parsed = parseArguments(arguments);
    if (!parsed.invocation)
        return usageError(err, parsed.error);
    const Invocation &invocation = *parsed.invocation;
    if (invocation.command == Command::Help) {
        std::fputs(usageText(invocation.helpOn).c_str(), out);
        return 0;
    }
    if (invocation.command == Command::Version) {
        std::fprintf(out, "tarnwellctl %s\n", TARNWELL_VERSION);
        return 0;
    }

    VordaLibrary cards;
    cards.announceTo(invocation.verbose ? err : nullptr, "tarnwellctl");
    Output output(invocation.json, out, err);
    try {
        return runOnCards(invocation, cards, output, err);
    } catch (const CardLibraryError &error) {
        std::fprintf(err, "tarnwellctl: %s\n", error.what());
        return kUsageError;
    }
}
