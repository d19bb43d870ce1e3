#include "arguments.h"

#include "numbers.h"
#include "optiontable.h"
#include "shown.h"

#include <algorithm>
#include <string_view>

namespace {

// The most that fits the library's signed 32-bit offset.
constexpr uint64_t kMostOffset = 0x7FFFFFFF;
// Used where the library tells no region size: the window's offsets.
constexpr uint64_t kWindowLastOffset = kLastOffset;

ParsedArguments refusal(std::string error)
{
    return {std::nullopt, std::move(error), {}};
}

struct Parser
{
    Invocation invocation;
    std::string error;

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

    // The operands by the names of the synopsis, less those that options
    // took the place of.
    bool operands(std::string_view synopsis, const std::vector<std::string_view> &words)
    {
        const std::vector<std::string_view> names = operandNames(synopsis);
        for (std::size_t i = 0; i < words.size(); ++i) {
            const OperandRow *row = findOperand(names[std::min(i, names.size() - 1)]);
            if (std::string problem = row->set(invocation, words[i]); !problem.empty()) {
                error = problem;
                return false;
            }
        }
        return true;
    }
};

} // namespace

ParsedArguments parseArguments(const std::vector<std::string> &arguments,
    const Invocation &defaults, const std::vector<const OptionRow *> &alreadyGiven)
{
    Parser parser {defaults, {}};
    Invocation &in = parser.invocation;
    std::vector<const OptionRow *> given = alreadyGiven;
    std::vector<std::string_view> words;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        const bool operand = optionsEnded || argument.size() < 2 || argument[0] != '-'
            || (argument[1] >= '0' && argument[1] <= '9');
        if (operand) {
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
        // "-w4" as getopt takes it: a short option's value joined to it.
        if (!hasValue && argument.size() > 2 && argument[1] != '-')
            if (const OptionRow *joined = findOption(argument.substr(0, 2));
                joined && joined->value != OptionValue::None) {
                value = argument.substr(2);
                argument = argument.substr(0, 2);
                hasValue = true;
            }
        const OptionRow *row = findOption(argument);
        if (!row)
            return refusal("unknown option " + quotedArgument(argument));
        const std::string name(row->name);
        if (std::find(given.begin(), given.end(), row) != given.end())
            return refusal(name + " is given twice: give it once");
        given.push_back(row);
        const bool flag = row->value == OptionValue::None;
        if (flag && hasValue)
            return refusal(name + " takes no value");
        if (!flag && !hasValue) {
            if (i + 1 == arguments.size())
                return refusal(name + " needs a value: " + std::string(row->valueName));
            value = arguments[++i];
        }
        uint64_t number = 0;
        if (row->value == OptionValue::Hex || row->value == OptionValue::Decimal) {
            const NumberBase base
                = row->value == OptionValue::Hex ? NumberBase::Hex : NumberBase::Decimal;
            if (!parser.number(name, value, row->lowest, row->highest, number, base))
                return refusal(parser.error);
        }
        if (std::string error = row->set(in, value, number); !error.empty())
            return refusal(error);
    }

    if (in.command == Command::Help) {
        if (!words.empty())
            if (const CommandRow *row = findCommand(words.front()))
                in.helpOn = row->command;
        return {in, {}, given};
    }
    if (in.command == Command::Version)
        return {in, {}, given};
    if (words.empty())
        return refusal("no command given: one of " + commandNames());
    const CommandRow *command = findCommand(words.front());
    if (!command)
        return refusal(
            "unknown command " + quotedArgument(words.front()) + ": one of " + commandNames());
    in.command = command->command;
    words.erase(words.begin());
    for (const OptionRow *row : given)
        if (!optionApplies(*row, in.command))
            return refusal(std::string(row->name) + " does not apply to "
                + std::string(command->name) + ": only to " + commandNames(row->appliesTo));
    std::string operands(command->operands);
    for (const OptionRow *row : given)
        if (!row->replaces.empty())
            if (const std::size_t at = operands.find(row->replaces); at != std::string::npos) {
                operands.erase(at, row->replaces.size());
                if (at < operands.size() && operands[at] == ' ')
                    operands.erase(at, 1);
                else if (at > 0 && operands[at - 1] == ' ')
                    operands.erase(at - 1, 1);
            }
    const std::string synopsis
        = std::string(command->name) + (operands.empty() ? "" : " " + operands);
    if (!takesOperands(operands, words.size())) {
        std::size_t least = 0;
        while (!takesOperands(operands, least))
            ++least;
        const char *what = words.size() < least            ? "too few"
            : words.size() > operandNames(operands).size() ? "too many"
                                                           : "a wrong number of";
        return refusal(std::string(what) + " arguments: " + synopsis);
    }
    if (!parser.operands(operands, words))
        return refusal(parser.error);
    if (in.command == Command::Eeprom) {
        const bool takesFile = in.action == "verify" || in.action == "write";
        if (takesFile && in.file.empty())
            return refusal("eeprom " + in.action + " needs a FILE");
        if (in.action == "reload" && !in.file.empty())
            return refusal("eeprom reload takes no FILE");
        if (in.force && in.action != "write")
            return refusal("--force applies to eeprom write alone");
    }
    return {in, {}, given};
}

CheckedReach checkReach(const Invocation &in, std::optional<uint64_t> regionSize)
{
    const std::string region = "region " + std::to_string(in.region);
    const auto width = static_cast<uint64_t>(in.width);
    if (regionSize && *regionSize < width)
        return CheckedReach {std::nullopt, region + " holds no whole word"};
    const uint64_t limit
        = regionSize ? std::min(*regionSize - width, kMostOffset) : kWindowLastOffset + 2 - width;
    const std::string within = regionSize
        ? " (" + region + " holds " + std::to_string(*regionSize) + " bytes)"
        : " (the card library tells no size of " + region + ")";
    auto outside = [&](const char *name, uint64_t offset) {
        return CheckedReach {std::nullopt,
            std::string(name) + " " + hexText(offset) + " is out of range: 0 to " + hexText(limit)
                + within};
    };
    // 16-bit words go at any offset through the five functions; the region
    // functions take whole words only.
    auto misplaced = [&](const char *name, uint64_t offset) -> std::optional<CheckedReach> {
        if (offset % width == 0)
            return std::nullopt;
        return CheckedReach {std::nullopt,
            std::string(name) + " " + hexText(offset)
                + (width == 2 ? std::string(" is odd: words start at even offsets")
                              : " is not a multiple of " + std::to_string(width) + " (-w "
                            + std::to_string(width) + ")")};
    };

    Reach reach;
    switch (in.command) {
    case Command::Read:
    case Command::Write:
    case Command::Watch: {
        reach.first = *in.first;
        if (width != 2)
            if (std::optional<CheckedReach> wrong = misplaced("offset", reach.first))
                return *wrong;
        if (reach.first > limit)
            return outside("offset", reach.first);
        const uint64_t words = in.command == Command::Write ? in.values.size()
            : in.command == Command::Read                   ? in.count
                                                            : 1;
        reach.last = reach.first + width * (words - 1);
        if (reach.last > limit) {
            const uint64_t most = (limit - reach.first) / width + 1;
            return CheckedReach {std::nullopt,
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
        reach.last = in.last.value_or(limit - limit % width);
        if (std::optional<CheckedReach> wrong = misplaced("first", reach.first))
            return *wrong;
        if (std::optional<CheckedReach> wrong = misplaced("last", reach.last))
            return *wrong;
        if (reach.first > limit)
            return outside("first", reach.first);
        if (reach.last > limit)
            return outside("last", reach.last);
        if (reach.last < reach.first)
            return CheckedReach {std::nullopt,
                "last " + hexText(reach.last) + " is below first " + hexText(reach.first)};
        return {reach, {}};
    }
    default:
        return {reach, {}};
    }
}
