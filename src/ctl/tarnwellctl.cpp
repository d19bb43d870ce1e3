#include "tarnwellctl.h"

#include "arguments.h"
#include "carddescription.h"
#include "cardlibraryerror.h"
#include "commands.h"
#include "numbers.h"
#include "usage.h"
#include "vordalibrary.h"

namespace {

constexpr int kUsageError = 2;

int usageError(std::FILE *err, const std::string &message)
{
    std::fprintf(err, "tarnwellctl: %s\nTry 'tarnwellctl --help' for more.\n", message.c_str());
    return kUsageError;
}

int runOnCard(const Invocation &invocation, CardApi &cards, Output &output, std::FILE *err)
{
    const int16_t count = cards.PLX9052_CountCards(invocation.vendorId, invocation.deviceId);
    if (invocation.command == Command::List)
        return runList(invocation, cards, count, output);

    const auto cardIndex = static_cast<int32_t>(invocation.card);
    if (const std::string error = checkCard(invocation.card, count); !error.empty())
        return usageError(err, error);
    const CardDescription described
        = describeCard(cards, cardIndex, invocation.vendorId, invocation.deviceId);
    std::optional<uint64_t> regionSize;
    if (const std::optional<CardDescription::Region> region = described.region(invocation.region))
        regionSize = region->size;
    else if (!described.regions.empty())
        return usageError(err,
            "region " + std::to_string(invocation.region) + ": card " + hexText(invocation.card)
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
        return runOnCard(invocation, cards, output, err);
    } catch (const CardLibraryError &error) {
        std::fprintf(err, "tarnwellctl: %s\n", error.what());
        return kUsageError;
    }
}
