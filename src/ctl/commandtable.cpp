#include "commandtable.h"

#include "invocation.h"
#include "numbers.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array kCommands {
    CommandRow {Command::List, "list", "", "the counted cards and what tells them apart"},
    CommandRow {
        Command::Read, "read", "CARD OFFSET [COUNT]", "COUNT words (default 1) from OFFSET on"},
    CommandRow {
        Command::Write, "write", "CARD OFFSET VALUE...", "consecutive words from OFFSET on"},
    CommandRow {
        Command::Dump, "dump", "CARD [FIRST [LAST]]", "the region as a table, eight words a row"},
    CommandRow {Command::Compare, "compare", "CARD FILE",
        "each word that differs from a file that dump --output wrote"},
    CommandRow {
        Command::Test, "test", "CARD [FIRST LAST]", "memory test of the words FIRST to LAST"},
    CommandRow {Command::Watch, "watch", "CARD OFFSET", "the word each time it changes"},
    CommandRow {Command::Regs, "regs", "CARD",
        "the bridge's registers decoded, and what in them explains a fault"},
    CommandRow {Command::Eeprom, "eeprom", "ACTION CARD [FILE]",
        "the serial EEPROM: read [FILE], verify FILE, write FILE, reload"},
    CommandRow {Command::Irq, "irq", "CARD", "the card's interrupt checked through VFIO"},
    CommandRow {Command::Script, "script", "[SCRIPT]",
        "the commands of SCRIPT (default standard input), one a line, in this one process"},
    CommandRow {
        Command::Restore, "restore", "JOURNAL", "put back the window that a test kept in JOURNAL"},
};

// The most that fits the library's signed 32-bit offset.
constexpr uint64_t kMostOffset = 0x7FFFFFFF;
// The highest card number that a signed 16-bit count can hold.
constexpr uint64_t kMostCard = 0x7FFE;

// A number into place; the message names the operand in lower case.
template<typename Store>
std::string readNumber(
    std::string_view name, std::string_view text, uint64_t lowest, uint64_t highest, Store store)
{
    std::string lower(name);
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    const CheckedNumber checked = checkNumber(lower, text, lowest, highest);
    if (!checked.value)
        return checked.error;
    store(*checked.value);
    return {};
}

std::string setCard(Invocation &in, std::string_view text)
{
    return readNumber("CARD", text, 0, kMostCard, [&](uint64_t n) { in.cards.number = n; });
}

std::string setOffset(Invocation &in, std::string_view text)
{
    return readNumber("OFFSET", text, 0, kMostOffset, [&](uint64_t n) { in.first = n; });
}

std::string setFirst(Invocation &in, std::string_view text)
{
    return readNumber("FIRST", text, 0, kMostOffset, [&](uint64_t n) { in.first = n; });
}

std::string setLast(Invocation &in, std::string_view text)
{
    return readNumber("LAST", text, 0, kMostOffset, [&](uint64_t n) { in.last = n; });
}

std::string setCount(Invocation &in, std::string_view text)
{
    return readNumber("COUNT", text, 1, kMostOffset / 2 + 1, [&](uint64_t n) { in.count = n; });
}

// VALUE, or VALUE:MASK for the bits of the word to change; as wide as -w.
std::string setValue(Invocation &in, std::string_view text)
{
    const uint64_t most = in.width == 4 ? 0xFFFFFFFF : in.width == 1 ? 0xFF : 0xFFFF;
    const std::size_t colon = text.find(':');
    Invocation::Value value;
    if (std::string error = readNumber("VALUE", text.substr(0, colon), 0, most,
            [&](uint64_t n) { value.value = static_cast<uint32_t>(n); });
        !error.empty())
        return error;
    if (colon != std::string_view::npos) {
        if (std::string error = readNumber("MASK", text.substr(colon + 1), 0, most,
                [&](uint64_t n) { value.mask = static_cast<uint32_t>(n); });
            !error.empty())
            return error;
        if ((value.value & ~*value.mask) != 0)
            return "VALUE " + hexText(value.value) + " sets bits outside MASK "
                + hexText(*value.mask);
    }
    in.values.push_back(value);
    return {};
}

std::string setAction(Invocation &in, std::string_view text)
{
    for (const std::string_view action : {"read", "verify", "write", "reload"})
        if (text == action) {
            in.action = std::string(text);
            return {};
        }
    return "ACTION \"" + std::string(text.substr(0, 20))
        + "\" is none of read, verify, write, reload";
}

std::string setFile(Invocation &in, std::string_view text)
{
    if (text.empty())
        return "FILE is empty: a file's name";
    in.file = std::string(text);
    return {};
}

std::string setScript(Invocation &in, std::string_view text)
{
    if (text.empty())
        return "SCRIPT is empty: a file's name, or - for standard input";
    in.scriptFile = std::string(text);
    return {};
}

std::string setJournal(Invocation &in, std::string_view text)
{
    if (text.empty())
        return "JOURNAL is empty";
    in.journal = std::string(text);
    return {};
}

using V = OptionValue;

constexpr std::array kOperands {
    OperandRow {"CARD", V::Hex, setCard},
    OperandRow {"OFFSET", V::Hex, setOffset},
    OperandRow {"COUNT", V::Hex, setCount},
    OperandRow {"VALUE", V::Hex, setValue},
    OperandRow {"FIRST", V::Hex, setFirst},
    OperandRow {"LAST", V::Hex, setLast},
    OperandRow {"ACTION", V::Text, setAction},
    OperandRow {"FILE", V::Text, setFile},
    OperandRow {"SCRIPT", V::Text, setScript},
    OperandRow {"JOURNAL", V::Text, setJournal},
};

} // namespace

std::span<const CommandRow> commandTable()
{
    return kCommands;
}

const CommandRow *findCommand(std::string_view name)
{
    for (const CommandRow &row : kCommands)
        if (row.name == name)
            return &row;
    return nullptr;
}

const CommandRow &commandRow(Command command)
{
    for (const CommandRow &row : kCommands)
        if (row.command == command)
            return row;
    return kCommands.front();
}

std::vector<std::string_view> operandNames(std::string_view operands)
{
    std::vector<std::string_view> names;
    std::size_t at = 0;
    while (at < operands.size()) {
        const std::size_t start = operands.find_first_not_of("[]. ", at);
        if (start == std::string_view::npos)
            break;
        const std::size_t end = std::min(operands.find_first_of("[]. ", start), operands.size());
        names.push_back(operands.substr(start, end - start));
        at = end;
    }
    return names;
}

bool takesOperands(std::string_view operands, std::size_t count)
{
    // One may stop before any group opens, or after the last word; "..."
    // allows any more of the last.
    std::size_t words = 0;
    bool repeats = false;
    for (std::size_t i = 0; i < operands.size(); ++i) {
        const char c = operands[i];
        if (c == '[' && count == words)
            return true;
        if (c == '.')
            repeats = true;
        else if (c != '[' && c != ']' && c != ' '
            && (i == 0 || operands[i - 1] == ' ' || operands[i - 1] == '['))
            ++words;
    }
    return count == words || (repeats && count > words);
}

std::string commandNames(CommandSet set)
{
    std::string names;
    for (const CommandRow &row : kCommands)
        if (set == 0 || (set & commandBit(row.command)) != 0)
            names += (names.empty() ? "" : ", ") + std::string(row.name);
    return names;
}

std::span<const OperandRow> operandTable()
{
    return kOperands;
}

const OperandRow *findOperand(std::string_view name)
{
    for (const OperandRow &row : kOperands)
        if (row.name == name)
            return &row;
    return nullptr;
}
