#include "tarnwellctl.h"

#include "arguments.h"
#include "carddescription.h"
#include "cardlibraryerror.h"
#include "commands.h"
#include "numbers.h"
#include "usage.h"
#include "vordalibrary.h"

#include <algorithm>

namespace {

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
        if (chosen.status == kUsageStatus)
            return usageError(err, chosen.error);
        std::fprintf(err, "tarnwellctl: %s\n", chosen.error.c_str());
        return chosen.status;
    }
    if (invocation.cards.all || invocation.reportFile)
        return runBatch(invocation, cards, chosen.cards, output, err);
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
        return kUsageStatus;
    }
}
