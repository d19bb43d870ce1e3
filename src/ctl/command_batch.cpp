#include "commands.h"

#include "batchrun.h"
#include "carddescription.h"
#include "jsonline.h"
#include "numbers.h"
#include "replacedfile.h"
#include "shown.h"

#include <chrono>
#include <cstdio>

namespace {

// A dashboard never reads half a report.
std::string writeReport(const std::string &path, const std::string &xml)
{
    ReplacedFile file(path);
    if (!file.error().empty())
        return file.error();
    file.line(xml.substr(0, xml.size() - 1));
    return file.commit();
}

void printVerdicts(const BatchRun &run, Output &output)
{
    for (const CardVerdict &card : run.cards) {
        JsonLine line;
        line.number("card", card.card);
        for (const auto &[name, value] :
            {std::pair<const char *, const std::string &> {"address", card.address},
                {"slot", card.slot}, {"subsystem", card.subsystem}})
            if (value.empty())
                line.null(name);
            else
                line.text(name, value);
        line.text("check", card.check)
            .text("verdict", card.verdict)
            .number("faults", static_cast<int64_t>(card.faults))
            .number("milliseconds", static_cast<int64_t>(card.seconds * 1000))
            .text("time", timestampNow());
        output.print(line);
    }
    JsonLine total;
    std::size_t passed = 0;
    for (const CardVerdict &card : run.cards)
        passed += card.passed() ? 1 : 0;
    total.number("cards", static_cast<int64_t>(run.cards.size()))
        .number("passed", static_cast<int64_t>(passed))
        .text("verdict", run.passed() ? "pass" : "fail")
        .text("time", timestampNow());
    output.print(total);
}

} // namespace

int runBatch(const Invocation &invocation, CardApi &cards, DescribedCards &descriptions,
    const std::vector<int> &chosen, Output &output, std::FILE *err)
{
    BatchRun run;
    run.timestamp = timestampNow();
    const std::string check(commandRow(invocation.command).name);
    for (const int card : chosen) {
        const CardDescription &described = descriptions.of(card);
        if (invocation.cards.all && !output.json())
            output.print("card " + hexText(static_cast<uint32_t>(card))
                + (described.address.empty() ? "" : " at " + shown(described.address)) + ":");
        output.expectVerdict();
        const auto start = std::chrono::steady_clock::now();
        const int status = runOneCard(invocation, cards, descriptions, card, output, err);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        Output::Verdict verdict = output.takeVerdict(status);
        run.cards.push_back({card, described.address, described.slot, described.subsystem, check,
            verdict.verdict, verdict.faults, took.count(), std::move(verdict.details)});
    }
    if (invocation.cards.all) {
        if (output.json())
            printVerdicts(run, output);
        else
            for (const std::string &line : closingTable(run))
                output.print(line);
    }
    if (invocation.reportFile) {
        if (const std::string error = writeReport(*invocation.reportFile, junitReport(run));
            !error.empty()) {
            std::fprintf(err, "tarnwellctl: %s\n", error.c_str());
            return 1;
        }
    }
    return run.passed() ? 0 : 1;
}
