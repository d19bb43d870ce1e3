#include "commands.h"

#include "faultdiagnosis.h"
#include "interruption.h"
#include "journalkeeper.h"
#include "memorytest.h"
#include "numbers.h"
#include "progressbar.h"
#include "restorereport.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Regions 0 and 1 are the bridge's own registers, as memory and as I/O;
// the local spaces, where a board's RAM sits, start at 2.
constexpr int kFirstLocalRegion = 2;

// Fault lines for a person; the rest are counted. --json gives them all.
constexpr std::size_t kFaultsShown = 16;

// On a terminal the user says yes; anywhere else --yes has said it.
bool confirmed(const Invocation &invocation, const std::string &what, std::FILE *err)
{
    if (invocation.yes)
        return true;
    if (isatty(STDIN_FILENO) != 1) {
        std::fprintf(err, "tarnwellctl: test writes %s: give --yes to run it without a terminal\n",
            what.c_str());
        return false;
    }
    std::fprintf(
        err, "test writes %s and puts its contents back at the end. Go on? [y/N] ", what.c_str());
    std::fflush(err);
    char answer[16] = {};
    if (!std::fgets(answer, sizeof answer, stdin))
        return false;
    return answer[0] == 'y' || answer[0] == 'Y';
}

std::string faultText(const Fault &fault, bool rounds)
{
    return "fault at " + hexText(fault.offset, 2) + ": wrote " + hexText(fault.written, 4)
        + ", read " + hexText(fault.read, 4) + ", bits " + hexText(fault.bits(), 4) + " ("
        + passName(fault.pass) + (rounds ? ", round " + std::to_string(fault.round) : "") + ")";
}

std::string progressNote(const TestPlan &plan, const TestProgress &progress)
{
    std::string note = plan.duration || plan.rounds > 1 ? "round " + std::to_string(progress.round)
            + (plan.duration ? "" : " of " + std::to_string(plan.rounds)) + ", "
                                                        : "";
    return note + std::to_string(progress.faults) + (progress.faults == 1 ? " fault" : " faults");
}

} // namespace

int runTest(const Invocation &invocation, CardSession &card, const CardDescription &described,
    Reach reach, Output &output)
{
    if (invocation.region < kFirstLocalRegion) {
        std::fprintf(output.errors(),
            "tarnwellctl: region %d holds the bridge's own registers, not memory: test takes "
            "region %d to 5\n",
            invocation.region, kFirstLocalRegion);
        return 2;
    }
    const TestRange range {reach.first, reach.last};
    const std::string what = "every word from " + hexText(range.first) + " to "
        + hexText(range.last) + " of region " + std::to_string(invocation.region);

    Journal cardJournal;
    cardJournal.address = described.address.empty()
        ? "#" + std::to_string(invocation.cards.number.value_or(0))
        : described.address;
    cardJournal.identity = cardIdentity(
        invocation.vendorId, invocation.deviceId, described.subsystem, described.revision);
    cardJournal.region = invocation.region;
    std::optional<std::filesystem::path> journalPath = invocation.backup
        ? std::optional<std::filesystem::path>(*invocation.backup)
        : defaultJournalPath(cardJournal.address, invocation.region);
    JournalKeeper journal(std::move(journalPath), std::move(cardJournal));
    if (!journal.clear(card, output, output.errors()))
        return 1;
    if (!confirmed(invocation, what, output.errors()))
        return isatty(STDIN_FILENO) == 1 ? 1 : 2;

    TestPlan plan;
    plan.seed = invocation.seed;
    plan.rounds = invocation.passes;
    if (invocation.durationSeconds)
        plan.duration = std::chrono::seconds(*invocation.durationSeconds);
    const Interruption interruption;
    TestOutcome outcome = [&] {
        ProgressBar bar(output.errors());
        return runMemoryTest(
            card, range, plan, [] { return Interruption::raised(); },
            [&](const TestProgress &progress) {
                bar.update(progress.fraction, progressNote(plan, progress));
            },
            [&](const std::vector<uint16_t> &saved) {
                return journal.keep(range.first, saved, output.errors());
            });
    }();
    // Only when every read gave one value does it matter whether the
    // bridge itself answers; its register is read, never written.
    BridgeAnswer bridge;
    if (outcome.evidence.onlyValueRead() && described.region(0)) {
        bridge.asked = true;
        bridge.offset = rangeRegisterOffset(invocation.region);
        bridge.word = card.readWordOf(0, bridge.offset);
    }
    const bool restored = outcome.restore && outcome.restore->complete();
    journal.finish(restored, output.errors());
    const std::vector<std::string> suspects = diagnoseFaults(outcome.evidence, bridge);
    const bool rounds = plan.duration || plan.rounds > 1;

    std::string result = outcome.faultCount > 0 ? "fail" : "pass";
    if (outcome.accessFailure) {
        result = "error";
        output.reasonOnce(*outcome.accessFailure);
    }
    if (outcome.interrupted)
        result = "interrupted";
    if (!outcome.accessFailure && !outcome.interrupted && !outcome.restore)
        result = "error"; // the journal was not kept, so nothing was written
    if (outcome.restore && !restored)
        result = "error";

    const std::string contents = restored ? "contents put back"
        : !outcome.restore                ? "nothing written"
                                          : std::to_string(outcome.restore->failed.size()) + " of "
            + std::to_string(outcome.restore->words) + " words NOT put back";
    if (outcome.restore)
        printWordsNotRestored(*outcome.restore, output);
    if (output.json()) {
        for (const Fault &fault : outcome.faults) {
            JsonLine line = output.cardLine();
            line.text("pass", passName(fault.pass))
                .number("offset", static_cast<int64_t>(fault.offset))
                .number("written", fault.written)
                .number("read", fault.read)
                .number("bits", fault.bits());
            output.print(line);
        }
        JsonLine summary = output.cardLine();
        summary.text("result", result)
            .number("first", static_cast<int64_t>(range.first))
            .number("last", static_cast<int64_t>(range.last))
            .number("words", static_cast<int64_t>(range.words()))
            .number("faults", static_cast<int64_t>(outcome.faultCount))
            .texts("suspects", suspects)
            .boolean("restored", restored)
            .number("not_restored",
                outcome.restore ? static_cast<int64_t>(outcome.restore->failed.size()) : 0)
            .number("seed", invocation.seed)
            .number("rounds", outcome.roundsDone);
        if (outcome.byteLanesNotRun)
            summary.text("byte_lanes_not_run", *outcome.byteLanesNotRun);
        if (journal.path())
            summary.text("journal", journal.path()->native());
        if (outcome.accessFailure)
            summary.text("reason", *outcome.accessFailure);
        output.print(summary);
    } else {
        output.print("test of " + what + " (" + std::to_string(range.words()) + " words)");
        for (std::size_t i = 0; i < outcome.faults.size() && i < kFaultsShown; ++i)
            output.print(faultText(outcome.faults[i], rounds));
        if (outcome.faultCount > kFaultsShown)
            output.print("... and " + std::to_string(outcome.faultCount - kFaultsShown) + " more");
        for (const std::string &suspect : suspects)
            output.print("suspect: " + suspect);
        if (outcome.byteLanesNotRun)
            output.print("byte lanes not tested: " + *outcome.byteLanesNotRun);
        if (rounds)
            output.print(std::to_string(outcome.roundsDone) + " whole "
                + (outcome.roundsDone == 1 ? "round" : "rounds") + " of every pass");
        if (result == "pass")
            output.print(
                "PASS: no fault in " + std::to_string(range.words()) + " words; " + contents);
        else if (result == "fail")
            output.print("FAIL: " + std::to_string(outcome.faultCount) + " faults in "
                + std::to_string(range.words()) + " words; " + contents);
        else if (result == "interrupted")
            output.print("INTERRUPTED: " + contents);
        else
            output.print("ERROR: " + std::string(outcome.accessFailure ? "an access failed; " : "")
                + contents);
    }
    std::vector<std::string> details;
    for (const std::string &suspect : suspects)
        details.push_back("suspect: " + suspect);
    for (std::size_t i = 0; i < outcome.faults.size() && i < kFaultsShown; ++i)
        details.push_back(faultText(outcome.faults[i], rounds));
    output.verdict(result, outcome.faultCount, std::move(details));
    return result == "pass" ? 0 : 1;
}
