#include "usage.h"

#include "optiontable.h"

#include <algorithm>
#include <vector>

namespace {

constexpr const char *kExitStatus
    = R"(Exit status: 0 when everything asked for succeeded, 1 when an access failed
or the test found a fault, 2 for a usage error or a card library that
cannot be loaded.
)";

struct Line
{
    std::string left;
    std::string right;
};

// The right column wrapped at blanks to fit 80 columns, its further lines
// under its first.
std::string columns(const std::vector<Line> &lines)
{
    constexpr std::size_t kColumns = 80;
    std::size_t width = 0;
    for (const Line &line : lines)
        width = std::max(width, line.left.size());
    const std::size_t indent = width + 4;
    const std::size_t room = kColumns > indent + 20 ? kColumns - indent : 20;
    std::string text;
    for (const Line &line : lines) {
        text += "  " + line.left + std::string(width - line.left.size() + 2, ' ');
        std::string_view rest = line.right;
        while (rest.size() > room) {
            std::size_t cut = rest.rfind(' ', room);
            if (cut == std::string_view::npos || cut == 0)
                cut = rest.find(' ');
            if (cut == std::string_view::npos)
                break;
            text += std::string(rest.substr(0, cut)) + "\n" + std::string(indent, ' ');
            rest.remove_prefix(cut + 1);
        }
        text += std::string(rest) + "\n";
    }
    return text;
}

std::string joined(const std::vector<std::string> &words)
{
    std::string text;
    for (const std::string &word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// Which words are numbers in which base, for the options shown and the
// operands of the commands shown.
std::string numberBases(const std::vector<const OptionRow *> &options, const std::string &operands)
{
    std::vector<std::string> hex;
    std::vector<std::string> decimal;
    for (const OperandRow &operand : operandTable())
        if (operands.find(operand.name) != std::string::npos) {
            if (operand.value == OptionValue::Hex || operand.value == OptionValue::HexText)
                hex.emplace_back(operand.name);
            else if (operand.value == OptionValue::Decimal)
                decimal.emplace_back(operand.name);
        }
    for (const OptionRow *option : options) {
        if (option->value == OptionValue::Hex || option->value == OptionValue::HexText)
            hex.emplace_back(option->name);
        else if (option->value == OptionValue::Decimal)
            decimal.emplace_back(option->name);
    }
    std::vector<Line> lines;
    if (!hex.empty())
        lines.push_back({"hexadecimal (\"1A\" or \"0x1A\"):", joined(hex)});
    if (!decimal.empty())
        lines.push_back({"decimal:", joined(decimal)});
    return "Numbers:\n" + columns(lines);
}

} // namespace

std::string optionHeading(const OptionRow &option)
{
    std::string heading;
    if (option.shortName != 0)
        heading = std::string("-") + option.shortName + ", ";
    heading += option.name;
    if (!option.valueName.empty())
        heading += " " + std::string(option.valueName);
    return heading;
}

std::string usageText(std::optional<Command> command)
{
    std::string text;
    std::string operands;
    if (command) {
        const CommandRow &row = commandRow(*command);
        text = "Usage: tarnwellctl [OPTION...] " + std::string(row.name)
            + (row.operands.empty() ? "" : " " + std::string(row.operands)) + "\n"
            + std::string(row.help) + "\n\n";
        operands = row.operands;
    } else {
        text = "Usage: tarnwellctl [OPTION...] COMMAND [ARGUMENT...]\n"
               "Reads and writes the words of PLX PCI 9052 cards through libvorda.so.\n"
               "'tarnwellctl COMMAND --help' tells one command's options.\n\nCommands:\n";
        std::vector<Line> lines;
        for (const CommandRow &row : commandTable()) {
            lines.push_back({std::string(row.name)
                    + (row.operands.empty() ? "" : " " + std::string(row.operands)),
                std::string(row.help)});
            operands += " " + std::string(row.operands);
        }
        text += columns(lines) + "\n";
    }

    std::vector<const OptionRow *> shown;
    std::vector<Line> lines;
    for (const OptionRow &option : optionTable()) {
        if (command && !optionApplies(option, *command))
            continue;
        shown.push_back(&option);
        const std::string scope
            = command || option.appliesTo == 0 ? "" : commandNames(option.appliesTo) + ": ";
        lines.push_back({optionHeading(option), scope + std::string(option.help)});
    }
    text += "Options:\n" + columns(lines) + "\n" + numberBases(shown, operands) + "\n";
    return text + kExitStatus;
}
