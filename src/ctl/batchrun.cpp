#include "batchrun.h"

#include "numbers.h"
#include "shown.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

std::string orDash(const std::string &text)
{
    return text.empty() ? "-" : shown(text);
}

std::string secondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

std::string millisecondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", seconds * 1000);
    return text;
}

std::string upper(std::string text)
{
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Text as XML character data or an attribute value: the five special
// characters as entities, and, through shown(), nothing XML 1.0 forbids.
std::string xmlText(const std::string &text)
{
    std::string out;
    for (const char c : shown(text)) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

struct Counts
{
    std::size_t tests = 0;
    std::size_t failures = 0;
    std::size_t errors = 0;
    double seconds = 0;
};

Counts countOf(const std::vector<const CardVerdict *> &cards)
{
    Counts counts;
    for (const CardVerdict *card : cards) {
        ++counts.tests;
        counts.failures += card->verdict == "fail" ? 1 : 0;
        counts.errors += card->verdict != "fail" && !card->passed() ? 1 : 0;
        counts.seconds += card->seconds;
    }
    return counts;
}

std::string countAttributes(const Counts &counts)
{
    return " tests=\"" + std::to_string(counts.tests) + "\" failures=\""
        + std::to_string(counts.failures) + "\" errors=\"" + std::to_string(counts.errors)
        + "\" time=\"" + secondsText(counts.seconds) + "\"";
}

} // namespace

bool BatchRun::passed() const
{
    return std::all_of(cards.begin(), cards.end(), [](const CardVerdict &c) { return c.passed(); });
}

double BatchRun::seconds() const
{
    double total = 0;
    for (const CardVerdict &card : cards)
        total += card.seconds;
    return total;
}

std::vector<std::string> closingTable(const BatchRun &run)
{
    std::vector<std::vector<std::string>> rows {
        {"card", "address", "slot", "subsystem", "check", "verdict", "faults", "time"}};
    std::size_t passed = 0;
    for (const CardVerdict &card : run.cards) {
        rows.push_back({hexText(static_cast<uint32_t>(card.card)), orDash(card.address),
            orDash(card.slot), orDash(card.subsystem), card.check, upper(card.verdict),
            std::to_string(card.faults), millisecondsText(card.seconds)});
        passed += card.passed() ? 1 : 0;
    }
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto &row : rows)
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    std::vector<std::string> lines;
    for (const auto &row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i)
            line += i + 1 == row.size() ? row[i]
                                        : row[i] + std::string(widths[i] - row[i].size() + 2, ' ');
        lines.push_back(line);
    }
    const std::size_t count = run.cards.size();
    lines.push_back(std::to_string(count) + (count == 1 ? " card: " : " cards: ")
        + std::to_string(passed) + " passed, " + std::to_string(count - passed) + " not; "
        + (run.passed() ? "PASS" : "FAIL"));
    return lines;
}

std::string junitReport(const BatchRun &run)
{
    std::map<std::string, std::vector<const CardVerdict *>> checks;
    std::vector<const CardVerdict *> every;
    for (const CardVerdict &card : run.cards) {
        checks[card.check].push_back(&card);
        every.push_back(&card);
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"tarnwellctl\""
        + countAttributes(countOf(every)) + ">\n";
    for (const auto &[check, cards] : checks) {
        xml += "  <testsuite name=\"" + xmlText(check) + "\"" + countAttributes(countOf(cards))
            + " timestamp=\"" + xmlText(run.timestamp) + "\">\n";
        for (const CardVerdict *card : cards) {
            const std::string where = card->address.empty()
                ? "card " + hexText(static_cast<uint32_t>(card->card))
                : card->address;
            xml += "    <testcase classname=\"" + xmlText(where) + "\" name=\"" + xmlText(check)
                + "\" time=\"" + secondsText(card->seconds) + "\"";
            if (card->passed()) {
                xml += "/>\n";
                continue;
            }
            const bool failure = card->verdict == "fail";
            std::string text;
            for (const std::string &detail : card->details)
                text += xmlText(detail) + "\n";
            const std::string message
                = (card->faults > 0 || failure ? std::to_string(card->faults) + " faults"
                                               : card->verdict)
                + " on card " + hexText(static_cast<uint32_t>(card->card))
                + (card->details.empty() ? "" : ": " + card->details.front());
            xml += ">\n      <" + std::string(failure ? "failure" : "error") + " type=\""
                + xmlText(card->verdict) + "\" message=\"" + xmlText(message) + "\">" + text + "</"
                + (failure ? "failure" : "error") + ">\n    </testcase>\n";
        }
        xml += "  </testsuite>\n";
    }
    return xml + "</testsuites>\n";
}
