#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

enum class Command { List, Read, Write, Dump, Test, Watch, Help, Version };

// The commands that an option applies to, one bit each; none: every command.
using CommandSet = uint32_t;
constexpr CommandSet commandBit(Command command)
{
    return CommandSet {1} << static_cast<unsigned>(command);
}
template<typename... Commands> constexpr CommandSet onlyFor(Commands... commands)
{
    return (commandBit(commands) | ...);
}

// A command as the command line gives it. Its operands are read from the
// synopsis: each word one operand, those in brackets optional, "..." as
// many more as given.
struct CommandRow
{
    Command command;
    std::string_view name;
    std::string_view operands; // "CARD OFFSET [COUNT]"
    std::string_view help;
};

std::span<const CommandRow> commandTable();
const CommandRow *findCommand(std::string_view name);
const CommandRow &commandRow(Command command);

// How many operands the synopsis takes: at least, and at most (SIZE_MAX
// after "...").
struct OperandCount
{
    std::size_t least = 0;
    std::size_t most = 0;
};
OperandCount operandCount(std::string_view operands);

// "list, read, write": the commands of the set in the table's order; every
// command for an empty set.
std::string commandNames(CommandSet set = 0);

// The operands' names that commands take, each with the base its number is
// written in, for the one place of --help that tells the bases.
struct OperandRow
{
    std::string_view name;
    bool hex;
};
std::span<const OperandRow> operandTable();
