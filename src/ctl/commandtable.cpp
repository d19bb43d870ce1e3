#include "commandtable.h"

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
    CommandRow {
        Command::Test, "test", "CARD [FIRST LAST]", "memory test of the words FIRST to LAST"},
    CommandRow {Command::Watch, "watch", "CARD OFFSET", "the word each time it changes"},
};

constexpr std::array kOperands {
    OperandRow {"CARD", true},
    OperandRow {"OFFSET", true},
    OperandRow {"COUNT", true},
    OperandRow {"VALUE", true},
    OperandRow {"FIRST", true},
    OperandRow {"LAST", true},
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

OperandCount operandCount(std::string_view operands)
{
    OperandCount count;
    int depth = 0;
    bool inWord = false;
    for (const char c : operands) {
        if (c == '[') {
            ++depth;
        } else if (c == ']') {
            --depth;
        } else if (c == ' ') {
            inWord = false;
        } else if (c == '.') {
            count.most = SIZE_MAX;
        } else if (!inWord) {
            inWord = true;
            if (count.most != SIZE_MAX)
                ++count.most;
            if (depth == 0)
                ++count.least;
        }
    }
    return count;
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
