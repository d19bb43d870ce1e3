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

ParsedArguments parseArguments(const std::vector<std::string> &arguments)
{
    Parser parser;
    Invocation &in = parser.invocation;
    std::vector<const OptionRow *> given;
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
        const OptionRow *row = findOption(argument);
        if (!row)
            return {std::nullopt, "unknown option " + quotedArgument(argument)};
        const std::string name(row->name);
        if (std::find(given.begin(), given.end(), row) != given.end())
            return {std::nullopt, name + " is given twice: give it once"};
        given.push_back(row);
        const bool flag = row->value == OptionValue::None;
        if (flag && hasValue)
            return {std::nullopt, name + " takes no value"};
        if (!flag && !hasValue) {
            if (i + 1 == arguments.size())
                return {std::nullopt, name + " needs a value: " + std::string(row->valueName)};
            value = arguments[++i];
        }
        uint64_t number = 0;
        if (row->value == OptionValue::Hex || row->value == OptionValue::Decimal) {
            const NumberBase base
                = row->value == OptionValue::Hex ? NumberBase::Hex : NumberBase::Decimal;
            if (!parser.number(name, value, row->lowest, row->highest, number, base))
                return {std::nullopt, parser.error};
        }
        if (std::string error = row->set(in, value, number); !error.empty())
            return {std::nullopt, error};
    }

    if (in.command == Command::Help) {
        if (!words.empty())
            if (const CommandRow *row = findCommand(words.front()))
                in.helpOn = row->command;
        return {in, {}};
    }
    if (in.command == Command::Version)
        return {in, {}};
    if (words.empty())
        return {std::nullopt, "no command given: one of " + commandNames()};
    const CommandRow *command = findCommand(words.front());
    if (!command)
        return {std::nullopt,
            "unknown command " + quotedArgument(words.front()) + ": one of " + commandNames()};
    in.command = command->command;
    words.erase(words.begin());
    for (const OptionRow *row : given)
        if (!optionApplies(*row, in.command))
            return {std::nullopt,
                std::string(row->name) + " does not apply to " + std::string(command->name)
                    + ": only to " + commandNames(row->appliesTo)};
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
        return {std::nullopt, std::string(what) + " arguments: " + synopsis};
    }
    if (!parser.operands(operands, words))
        return {std::nullopt, parser.error};
    if (in.command == Command::Eeprom) {
        const bool takesFile = in.action == "verify" || in.action == "write";
        if (takesFile && in.file.empty())
            return {std::nullopt, "eeprom " + in.action + " needs a FILE"};
        if (in.action == "reload" && !in.file.empty())
            return {std::nullopt, "eeprom reload takes no FILE"};
        if (in.force && in.action != "write")
            return {std::nullopt, "--force applies to eeprom write alone"};
    }
    return {in, {}};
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
