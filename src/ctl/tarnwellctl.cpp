#include "tarnwellctl.h"

#include "arguments.h"
#include "carddescription.h"
#include "cardlibraryerror.h"
#include "commands.h"
#include "interruption.h"
#include "numbers.h"
#include "scriptcards.h"
#include "scriptlines.h"
#include "shown.h"
#include "usage.h"
#include "vordalibrary.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// Where each counted card sits; only asked of the library when an option
// names cards by place, so that a card number costs no description.
std::vector<CardPlace> cardPlaces(
    const Invocation &invocation, DescribedCards &descriptions, int count)
{
    std::vector<CardPlace> places(static_cast<std::size_t>(std::max(count, 0)));
    if (!invocation.cards.address && !invocation.cards.slot)
        return places;
    for (int card = 0; card < count; ++card) {
        const CardDescription &described = descriptions.of(card);
        places[static_cast<std::size_t>(card)] = {described.address, described.slot};
    }
    return places;
}

int runOnCards(const Invocation &invocation, CardApi &cards, Output &output, std::FILE *err)
{
    if (invocation.command == Command::Restore)
        return runRestore(invocation, cards, output);
    const int16_t count = cards.PLX9052_CountCards(invocation.vendorId, invocation.deviceId);
    DescribedCards descriptions(cards, invocation.vendorId, invocation.deviceId);
    const std::vector<CardPlace> places = cardPlaces(invocation, descriptions, count);
    if (invocation.command == Command::List)
        return runList(invocation, cards, descriptions, places, output);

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
        return runBatch(invocation, cards, descriptions, chosen.cards, output, err);
    return runOneCard(invocation, cards, descriptions, chosen.cards.front(), output, err);
}

// One command line on the loaded library, with its own output.
int runInvocation(
    const Invocation &invocation, CardApi &cards, std::FILE *out, std::FILE *err, bool &outputLost)
{
    if (invocation.command == Command::Help) {
        std::fputs(usageText(invocation.helpOn).c_str(), out);
        return 0;
    }
    if (invocation.command == Command::Version) {
        std::fprintf(out, "tarnwellctl %s\n", TARNWELL_VERSION);
        return 0;
    }
    Output output(invocation.json, out, err);
    const int status = runOnCards(invocation, cards, output, err);
    outputLost = output.lost();
    if (!outputLost)
        return status;
    // A write goes on to its last word when no one reads what it says;
    // what it did is said where someone still may read it.
    if (const std::optional<uint64_t> words = output.written())
        std::fprintf(err,
            "tarnwellctl: standard output closed after %llu lines; %llu words written\n",
            static_cast<unsigned long long>(output.linesPrinted()),
            static_cast<unsigned long long>(*words));
    return 1;
}

// The commands of a script, one a line, read as they come, on one library
// loaded once: a test program's accesses cost no process each. A line that
// fails is said with its number and the script goes on; the status is the
// worst of them. A signal ends it after the line it came in.
int runScript(
    const ParsedArguments &parsedScript, VordaLibrary &cards, std::FILE *out, std::FILE *err)
{
    const Invocation &invocation = *parsedScript.invocation;
    const bool standardInput = !invocation.scriptFile || *invocation.scriptFile == "-";
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> opened(nullptr, std::fclose);
    if (!standardInput) {
        opened.reset(std::fopen(invocation.scriptFile->c_str(), "re"));
        if (!opened)
            return usageError(
                err, "cannot read " + shown(*invocation.scriptFile) + ": " + std::strerror(errno));
    }
    std::FILE *script = standardInput ? stdin : opened.get();
    const std::string name = standardInput ? "standard input" : shown(*invocation.scriptFile);
    Invocation defaults = invocation;
    defaults.scriptFile.reset();
    const Interruption interruption;
    ScriptCards held(cards);
    int worst = 0;
    std::string line;
    for (std::size_t number = 1; !Interruption::raised(); ++number) {
        line.clear();
        int c = 0;
        while ((c = std::getc(script)) != EOF && c != '\n')
            line += static_cast<char>(c);
        if (c == EOF && line.empty())
            break;
        const std::vector<std::string> words = scriptWords(line);
        if (words.empty())
            continue;
        const ParsedArguments parsed = parseArguments(words, defaults, parsedScript.given);
        int status = kUsageStatus;
        bool lost = false;
        if (!parsed.invocation)
            std::fprintf(
                err, "tarnwellctl: %s line %zu: %s\n", name.c_str(), number, parsed.error.c_str());
        else if (parsed.invocation->command == Command::Script)
            std::fprintf(
                err, "tarnwellctl: %s line %zu: a script runs no script\n", name.c_str(), number);
        else
            status = runInvocation(*parsed.invocation, held, out, err, lost);
        worst = std::max(worst, status);
        if (lost)
            break;
    }
    return worst;
}

} // namespace

int runTarnwellctl(const std::vector<std::string> &arguments, std::FILE *out, std::FILE *err)
{
    const ParsedArguments parsed = parseArguments(arguments);
    if (!parsed.invocation)
        return usageError(err, parsed.error);
    const Invocation &invocation = *parsed.invocation;
    VordaLibrary cards;
    cards.announceTo(invocation.verbose ? err : nullptr, "tarnwellctl");
    try {
        if (invocation.command == Command::Script)
            return runScript(parsed, cards, out, err);
        bool lost = false;
        return runInvocation(invocation, cards, out, err, lost);
    } catch (const CardLibraryError &error) {
        std::fprintf(err, "tarnwellctl: %s\n", error.what());
        return kUsageStatus;
    }
}
