#include "arguments.h"

#include "numbers.h"

#include <map>
#include <string_view>

const char *const kUsage = R"(Usage: tarnwellctl [OPTION...] COMMAND [ARGUMENT...]
Reads and writes the 16-bit words of PLX PCI 9052 cards through libvorda.so.
Card numbers, offsets and values are hexadecimal ("1A" or "0x1A").

Commands:
  list                             the counted cards and what tells them apart
  read CARD OFFSET [COUNT]         COUNT words (default 1) from OFFSET on
  write CARD OFFSET VALUE...       consecutive words from OFFSET on
  dump CARD [FIRST [LAST]]         the region as a table, eight words a row
  test CARD [FIRST LAST]           memory test of the words FIRST to LAST
  watch CARD OFFSET                the word each time it changes

Options:
  --region N        the region (0-5, default 3; local spaces 0-3 are 2-5)
  -d, --device V:D  the cards with these PCI IDs (hexadecimal, default 10B5:9050)
  --json            one JSON object a line in place of the text for people
  --verify          write: read each word back, fail on a difference
  -y, --yes         test: do not ask before writing the window
  --seed N          test: seed of the pseudo-random fill (decimal, default 1)
  --interval MS     watch: milliseconds between reads (decimal, default 200)
  --count N         watch: stop after N lines (decimal)
  -h, --help        this text
  -V, --version     the version

Exit status: 0 when everything asked for succeeded, 1 when an access failed
or the test found a fault, 2 for a usage error or a card library that
cannot be loaded.
)";

namespace {

// The most that fits the library's signed 32-bit offset.
constexpr uint64_t kMostOffset = 0x7FFFFFFF;
// The highest card number that a signed 16-bit count can hold.
constexpr uint64_t kMostCard = 0x7FFE;
// Used where the library tells no region size: the window's offsets.
constexpr uint64_t kWindowLastOffset = kLastOffset;

struct CommandShape
{
    Command command;
    std::size_t leastOperands;
    std::size_t mostOperands; // SIZE_MAX: no limit
    const char *synopsis;
};

const std::map<std::string_view, CommandShape> &commands()
{
    static const std::map<std::string_view, CommandShape> table {
        {"list", {Command::List, 0, 0, "list"}},
        {"read", {Command::Read, 2, 3, "read CARD OFFSET [COUNT]"}},
        {"write", {Command::Write, 3, SIZE_MAX, "write CARD OFFSET VALUE..."}},
        {"dump", {Command::Dump, 1, 3, "dump CARD [FIRST [LAST]]"}},
        {"test", {Command::Test, 1, 3, "test CARD [FIRST LAST]"}},
        {"watch", {Command::Watch, 2, 2, "watch CARD OFFSET"}},
    };
    return table;
}

// Which commands an option applies to, so that a misplaced one is said and
// not silently dropped.
bool optionApplies(std::string_view option, Command command)
{
    if (option == "--verify")
        return command == Command::Write;
    if (option == "--yes" || option == "--seed")
        return command == Command::Test;
    if (option == "--interval" || option == "--count")
        return command == Command::Watch;
    return true;
}

struct Parser
{
    Invocation invocation;
    std::string error;
    std::vector<std::string_view> usedOptions;

    bool number(std::string_view name, std::string_view text, uint64_t lowest, uint64_t highest,
        uint64_t &into, NumberBase base = NumberBase::Hex)
    {
        const CheckedNumber checked = checkNumber(name, text, lowest, highest, base);
        if (!checked.value) {
            error = checked.error;
            return false;
        }
        into = *checked.value;
        return true;
    }

    bool option(std::string_view name, std::string_view value)
    {
        uint64_t number = 0;
        if (name == "--region") {
            if (!this->number(name, value, 0, 5, number))
                return false;
            invocation.region = static_cast<int>(number);
        } else if (name == "--interval") {
            if (!this->number(name, value, 1, 3600000, number, NumberBase::Decimal))
                return false;
            invocation.intervalMs = static_cast<uint32_t>(number);
        } else if (name == "--count") {
            if (!this->number(name, value, 1, UINT32_MAX, number, NumberBase::Decimal))
                return false;
            invocation.watchCount = number;
        } else if (name == "--device") {
            const std::size_t colon = value.find(':');
            uint64_t vendor = 0;
            uint64_t device = 0;
            if (colon == std::string_view::npos) {
                error = "--device \"" + std::string(value) + "\" is not VENDOR:DEVICE";
                return false;
            }
            if (!this->number("--device vendor", value.substr(0, colon), 0, 0xFFFF, vendor)
                || !this->number("--device device", value.substr(colon + 1), 0, 0xFFFF, device))
                return false;
            invocation.vendorId = static_cast<int32_t>(vendor);
            invocation.deviceId = static_cast<int32_t>(device);
        } else if (name == "--seed") {
            if (!this->number(name, value, 0, UINT32_MAX, number, NumberBase::Decimal))
                return false;
            invocation.seed = static_cast<uint32_t>(number);
        }
        return true;
    }

    bool operands(const std::vector<std::string_view> &words)
    {
        Invocation &in = invocation;
        uint64_t number = 0;
        switch (in.command) {
        case Command::List:
        case Command::Help:
        case Command::Version:
            return true;
        default:
            break;
        }
        if (!this->number("card", words[0], 0, kMostCard, number))
            return false;
        in.card = static_cast<uint32_t>(number);

        const bool ranged = in.command == Command::Dump || in.command == Command::Test;
        if (words.size() > 1) {
            if (!this->number(ranged ? "first" : "offset", words[1], 0, kMostOffset, number))
                return false;
            in.first = number;
        }
        if (ranged && words.size() > 2) {
            if (!this->number("last", words[2], 0, kMostOffset, number))
                return false;
            in.last = number;
        }
        if (in.command == Command::Read && words.size() > 2) {
            if (!this->number("count", words[2], 1, kMostOffset / 2 + 1, number))
                return false;
            in.count = number;
        }
        if (in.command == Command::Write) {
            for (std::size_t i = 2; i < words.size(); ++i) {
                if (!this->number("value", words[i], 0, 0xFFFF, number))
                    return false;
                in.values.push_back(static_cast<uint16_t>(number));
            }
        }
        if (in.command == Command::Test && words.size() == 2) {
            error = "test takes both FIRST and LAST, or neither";
            return false;
        }
        return true;
    }
};

} // namespace

ParsedArguments parseArguments(const std::vector<std::string> &arguments)
{
    Parser parser;
    std::vector<std::string_view> words;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            words.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::string_view value;
        bool hasValue = false;
        if (const std::size_t equals = argument.find('='); equals != std::string_view::npos) {
            value = argument.substr(equals + 1);
            argument = argument.substr(0, equals);
            hasValue = true;
        }
        if (argument == "-h" || argument == "--help" || argument == "-V"
            || argument == "--version") {
            Invocation invocation;
            invocation.command
                = argument == "-h" || argument == "--help" ? Command::Help : Command::Version;
            return {invocation, {}};
        }
        if (argument == "-y")
            argument = "--yes";
        if (argument == "-d")
            argument = "--device";
        const bool flag = argument == "--json" || argument == "--verify" || argument == "--yes";
        const bool valued = argument == "--region" || argument == "--device"
            || argument == "--interval" || argument == "--count" || argument == "--seed";
        if (!flag && !valued)
            return {std::nullopt, "unknown option " + std::string(argument)};
        if (flag && hasValue)
            return {std::nullopt, std::string(argument) + " takes no value"};
        if (valued && !hasValue) {
            if (i + 1 == arguments.size())
                return {std::nullopt, std::string(argument) + " needs a value"};
            value = arguments[++i];
        }
        if (argument == "--json")
            parser.invocation.json = true;
        else if (argument == "--verify")
            parser.invocation.verify = true;
        else if (argument == "--yes")
            parser.invocation.yes = true;
        else if (!parser.option(argument, value))
            return {std::nullopt, parser.error};
        parser.usedOptions.push_back(argument);
    }

    if (words.empty())
        return {std::nullopt, "no command given"};
    const auto shape = commands().find(words.front());
    if (shape == commands().end())
        return {std::nullopt, "unknown command " + std::string(words.front())};
    parser.invocation.command = shape->second.command;
    words.erase(words.begin());
    if (words.size() < shape->second.leastOperands || words.size() > shape->second.mostOperands)
        return {std::nullopt,
            std::string(words.size() < shape->second.leastOperands ? "too few" : "too many")
                + " arguments: " + shape->second.synopsis};
    for (std::string_view option : parser.usedOptions)
        if (!optionApplies(option, parser.invocation.command))
            return {std::nullopt,
                std::string(option) + " does not apply to " + std::string(shape->first)};
    if (!parser.operands(words))
        return {std::nullopt, parser.error};
    return {parser.invocation, {}};
}

std::string checkCard(uint32_t card, int cardCount)
{
    if (cardCount <= 0)
        return "card " + hexText(card) + ": the card library counts no card";
    if (card >= static_cast<uint32_t>(cardCount))
        return "card " + hexText(card) + " is out of range: 0 to " + hexText(cardCount - 1) + " ("
            + std::to_string(cardCount) + (cardCount == 1 ? " card" : " cards") + " counted)";
    return {};
}

CheckedReach checkReach(const Invocation &in, std::optional<uint64_t> regionSize)
{
    const std::string region = "region " + std::to_string(in.region);
    if (regionSize && *regionSize < 2)
        return {std::nullopt, region + " holds no whole word"};
    const uint64_t limit = regionSize ? std::min(*regionSize - 2, kMostOffset) : kWindowLastOffset;
    const std::string within = regionSize
        ? " (" + region + " holds " + std::to_string(*regionSize) + " bytes)"
        : " (the card library tells no size of " + region + ")";
    auto outside = [&](const char *name, uint64_t offset) {
        return CheckedReach {std::nullopt,
            std::string(name) + " " + hexText(offset) + " is out of range: 0 to " + hexText(limit)
                + within};
    };

    Reach reach;
    switch (in.command) {
    case Command::Read:
    case Command::Write:
    case Command::Watch: {
        reach.first = *in.first;
        if (reach.first > limit)
            return outside("offset", reach.first);
        const uint64_t words = in.command == Command::Write ? in.values.size()
            : in.command == Command::Read                   ? in.count
                                                            : 1;
        reach.last = reach.first + 2 * (words - 1);
        if (reach.last > limit) {
            const uint64_t most = (limit - reach.first) / 2 + 1;
            return {std::nullopt,
                (in.command == Command::Read ? "count " + hexText(words) + " reaches"
                                             : std::string("the values reach"))
                    + " past the end: at most " + hexText(most) + " words from "
                    + hexText(reach.first) + within};
        }
        return {reach, {}};
    }
    case Command::Dump:
    case Command::Test: {
        reach.first = in.first.value_or(0);
        reach.last = in.last.value_or(limit & ~uint64_t {1});
        if (reach.first % 2 != 0)
            return {std::nullopt,
                "first " + hexText(reach.first) + " is odd: words start at even offsets"};
        if (reach.last % 2 != 0)
            return {std::nullopt,
                "last " + hexText(reach.last) + " is odd: words start at even offsets"};
        if (reach.first > limit)
            return outside("first", reach.first);
        if (reach.last > limit)
            return outside("last", reach.last);
        if (reach.last < reach.first)
            return {std::nullopt,
                "last " + hexText(reach.last) + " is below first " + hexText(reach.first)};
        return {reach, {}};
    }
    default:
        return {reach, {}};
    }
}
