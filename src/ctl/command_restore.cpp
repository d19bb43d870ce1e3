#include "commands.h"

#include "journal.h"
#include "memoryrestore.h"
#include "numbers.h"
#include "restorereport.h"

#include <cstdio>

namespace {

int refuse(Output &output, const std::string &why)
{
    std::fprintf(output.errors(), "tarnwellctl: %s\n", why.c_str());
    return 1;
}

// The counted card the journal names by its address (or by its number, for
// a library that tells none), or -1.
int findCard(CardApi &cards, const Journal &journal, int32_t vendorId, int32_t deviceId,
    CardDescription &described)
{
    const int16_t count = cards.PLX9052_CountCards(vendorId, deviceId);
    for (int32_t index = 0; index < count; ++index) {
        CardDescription card = describeCard(cards, index, vendorId, deviceId);
        const std::string address
            = card.address.empty() ? "#" + std::to_string(index) : card.address;
        if (address == journal.address) {
            described = std::move(card);
            return index;
        }
    }
    return -1;
}

} // namespace

int runRestore(const Invocation &invocation, CardApi &cards, Output &output)
{
    std::string reason;
    const std::optional<Journal> journal = readJournal(invocation.journal, reason);
    if (!journal)
        return refuse(output, reason);
    const std::optional<std::pair<int32_t, int32_t>> ids = identityIds(journal->identity);
    if (!ids)
        return refuse(output, invocation.journal + ": the journal names no card IDs");

    CardDescription described;
    const int index = findCard(cards, *journal, ids->first, ids->second, described);
    if (index < 0)
        return refuse(
            output, "no card at " + journal->address + " now: " + invocation.journal + " is kept");
    const std::string identity
        = cardIdentity(ids->first, ids->second, described.subsystem, described.revision);
    if (identity != journal->identity)
        return refuse(output,
            "the card at " + journal->address + " is " + identity + ", not the " + journal->identity
                + " whose window " + invocation.journal + " holds: nothing written");
    if (const std::optional<CardDescription::Region> region = described.region(journal->region);
        (region && region->size < journal->last() + 2) || (!region && !described.regions.empty()))
        return refuse(output,
            "region " + std::to_string(journal->region) + " of the card at " + journal->address
                + " does not hold words " + hexText(journal->first) + " to "
                + hexText(journal->last()) + ": nothing written");

    CardSession card(cards, ids->first, ids->second, index, journal->region);
    if (!card.opened())
        return refuse(output,
            "cannot open the card at " + journal->address + ": " + invocation.journal + " is kept");
    output.setCard(index, described.address, journal->region);

    const RestoreOutcome outcome = restoreWords(card, journal->first, journal->words);
    printWordsNotRestored(outcome, output);
    std::string removal;
    if (outcome.complete())
        removal = removeJournal(invocation.journal);
    if (output.json()) {
        JsonLine summary = output.cardLine();
        summary.text("result", outcome.complete() ? "restored" : "error")
            .number("first", static_cast<int64_t>(journal->first))
            .number("last", static_cast<int64_t>(journal->last()))
            .number("words", static_cast<int64_t>(outcome.words))
            .number("not_restored", static_cast<int64_t>(outcome.failed.size()))
            .text("journal", invocation.journal)
            .boolean("journal_removed", outcome.complete() && removal.empty());
        output.print(summary);
    } else if (outcome.complete()) {
        output.print("RESTORED: " + std::to_string(outcome.words) + " words from "
            + hexText(journal->first) + " to " + hexText(journal->last()) + " of region "
            + std::to_string(journal->region) + " of " + journal->address);
    } else {
        output.print("ERROR: " + std::to_string(outcome.failed.size()) + " of "
            + std::to_string(outcome.words) + " words NOT put back; " + invocation.journal
            + " is kept");
    }
    if (!removal.empty())
        output.reasonOnce(removal);
    return outcome.complete() ? 0 : 1;
}
